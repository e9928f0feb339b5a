#pragma once
// The outputs a command writes, and nothing half-written.
//
// A new output is written beside its final name (an unnamed file in the
// same folder where the file system allows it, else a hidden temporary
// name) and linked into place by Commit; an existing file of the final
// name is refused, at the start and again at Commit. With Replace, Commit
// renames it over an existing file instead, in one step. With Append, the bytes
// go at the end of the file (over an end-of-file mark among its last 128
// bytes, as the report file of the interactive program does); until Commit
// the file can be cut back to exactly what it held. An output that is not
// committed (a failure, an interrupt: the destructor runs) leaves no file
// (or the appended file as it was).
//
// Every failure is thrown as a Failure naming the output's path.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vigilon {
class PosixFileSystem;
}

namespace vigilon::cli {

// The host's files by their own paths (no drive letters), for the pieces
// of the command line that open files themselves.
PosixFileSystem& HostFiles();

// Writes every byte to a descriptor (EINTR and short writes taken care of
// by the host's file layer); throws BasicError.
void WriteAll(int fd, std::string_view bytes);

class Output {
 public:
  virtual ~Output() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void Commit() = 0;
  // Where the bytes went, for the summary: "FILE (new)", "FILE (appended)",
  // "standard output".
  virtual std::string Where() const = 0;
  std::uint64_t BytesWritten() const { return written_; }

 protected:
  std::uint64_t written_ = 0;
};

// Standard output: written as it comes.
class StandardOutput : public Output {
 public:
  void Write(std::string_view bytes) override;
  void Commit() override {}
  std::string Where() const override { return "standard output"; }
};

class OutputFile : public Output {
 public:
  enum class Mode { New, Append, Replace };
  // `refusal` is what the message of a refused existing file advises.
  OutputFile(std::string path, Mode mode, std::string refusal = "give --append to add to it");
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes) override;
  void Commit() override;
  std::string Where() const override;
  // Back to what was there before (no file, or the file as it was).
  void Abandon();
  // Back to the first `bytes` bytes written (a part not to be kept).
  void CutBack(std::uint64_t bytes);

 private:
  [[noreturn]] void Fail(int osError, int code) const;
  [[noreturn]] void Refuse() const;
  std::string HiddenName() const;

  std::string path_;
  Mode mode_;
  std::string refusal_;
  int fd_ = -1;
  std::string temporary_;  // a named temporary when the folder takes no unnamed file
  bool committed_ = false;
  // Append: the file's length and the bytes from where writing starts.
  bool created_ = false;
  std::uint64_t start_ = 0;
  std::string tail_;
};

}  // namespace vigilon::cli
