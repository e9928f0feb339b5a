#pragma once
// The outputs a command writes, and nothing half-written.
//
// An output file is a PublishedFile (host/published_file.h): written beside
// its final name and put there by Commit only once the disk has it, or with
// Append added to the end of an existing file and synced; until Commit it
// can be cut back, and an output that is not committed (a failure, an
// interrupt: the destructor runs) leaves no file, or the appended file as
// it was. An output that is the same file as one of the run's inputs is
// refused before anything is written (RunInputs).
//
// Every failure is thrown as a Failure naming the output's path.

#include <cstdint>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

#include "host/descriptor.h"
#include "host/published_file.h"

namespace vigilon {
class PosixFileSystem;
}

namespace vigilon::cli {

// The host's files by their own paths (no drive letters), for the pieces
// of the command line that open files themselves.
PosixFileSystem& HostFiles();

// Writes every byte to a descriptor (host/descriptor.h); throws BasicError.
using vigilon::WriteAll;

class Output {
 public:
  virtual ~Output() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void Commit() = 0;
  // Where the bytes went, for the summary: "FILE (new)", "FILE (appended)",
  // "standard output".
  virtual std::string Where() const = 0;
  // Leaves what was there before, where it can (a file; not standard output).
  virtual void Abandon() {}
  // Whether CutBack can take written bytes back out of it.
  virtual bool CanCutBack() const { return false; }
  // Back to the first `bytes` bytes written.
  virtual void CutBack(std::uint64_t bytes);
  std::uint64_t BytesWritten() const { return written_; }

 protected:
  std::uint64_t written_ = 0;
};

// Standard output's reader has gone (`| head`): the command ends quietly,
// as the tools around it do, by the signal a closed pipe sends.
struct OutputClosed {};

// Standard output: written as it comes. A closed pipe throws OutputClosed.
class StandardOutput : public Output {
 public:
  void Write(std::string_view bytes) override;
  void Commit() override {}
  std::string Where() const override { return "standard output"; }
};

// What a refused existing output file advises for a command with --append
// and --force.
inline constexpr const char* kExistingOutputAdvice = "give --append to add to it or --force to replace it";

class OutputFile : public Output {
 public:
  using Mode = PublishedFile::Mode;
  // `refusal` is what the message of a refused existing file advises.
  OutputFile(std::string path, Mode mode, std::string refusal = "give --append to add to it");

  void Write(std::string_view bytes) override;
  void Commit() override;
  std::string Where() const override;
  // "new", "replaced" (a file of the name was there) or "appended".
  std::string State() const;
  // Complete: synced and its descriptor closed now, committed later.
  void Seal();
  // Back to what was there before (no file, or the file as it was).
  void Abandon() override;
  // Committed, and taken away again (the set it belongs to cannot be kept).
  void Withdraw() { file_->Withdraw(); }
  bool CanCutBack() const override { return true; }
  void CutBack(std::uint64_t bytes) override;
  const std::string& Path() const { return file_->Path(); }

 private:
  template <typename Step>
  void Guarded(Step step);

  std::string refusal_;
  std::unique_ptr<PublishedFile> file_;
};

// What became of `count` outputs of which `replaced` replaced a file of
// their name: "new", "replaced" or "2 replaced".
std::string ReplacedOf(size_t replaced, size_t count);

// What a set of outputs under one name says in a run's summary: "FILE.xlsx
// (replaced)" for one file, "DIR (5 files, new)" for a folder of them.
std::string WhereOfSet(const std::string& path, bool oneFile, const std::vector<std::unique_ptr<OutputFile>>& files);

// The mode of --append (added to) and --force (replaced); a new file when
// neither is given.
inline PublishedFile::Mode OutputModeOf(bool append, bool replace) {
  return append ? PublishedFile::Mode::Append : replace ? PublishedFile::Mode::Replace : PublishedFile::Mode::New;
}

// The files a command run reads (data files, spec files, reports), noted
// before any output is opened: an output that is one of them is refused.
namespace RunInputs {
void Note(const std::string& path);
// The file standard input was redirected from, when "-" reads it and it is
// a regular file: its copy is what the run reads, the file is what an
// output must not be.
void NoteStandardInput();
// The name, as given, of the input that `path` is the same file as.
std::optional<std::string> SameAs(const std::string& path);
// The name of the input that standard output is, when it is a regular file
// that the run reads (redirected onto a data file, say: >> RATS.DAT).
std::optional<std::string> StandardOutputIsInput();
}  // namespace RunInputs

}  // namespace vigilon::cli
