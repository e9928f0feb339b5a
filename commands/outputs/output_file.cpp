/*
 * Keeps a process-wide list of the run's inputs by file identity, and writes outputs that are
 * checked against it. Inputs have to be noted before an OutputFile is constructed, since the check
 * is made only in its constructor. Bytes then pass through Write to the published file, and Commit
 * or Abandon settles what becomes of them. Host errors met while opening, writing or committing
 * leave here as a Failure with a name in it, except a closed pipe, which has a type of its own.
 */
#include "commands/outputs/output_file.h"

#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/trap/failure_policy.h"
#include "host/descriptor.h"
#include "host/file_facts.h"
#include "host/posix_file_system.h"
#include "host/standard_input.h"

namespace vigilon::cli {

PosixFileSystem& HostFiles() {
  static PosixFileSystem files = PosixFileSystem::ForHostPaths();
  return files;
}

namespace {

Failure Refusal(const std::string& path, const std::string& advice) {
  Failure failure;
  failure.file = path;
  failure.reason = "the file exists (" + advice + ")";
  return failure;
}

// One list serves every thread of the process, so each access holds the mutex. Entries stay in the
// order they were noted.
struct InputList {
  std::mutex mutex;
  std::vector<std::pair<FileIdentity, std::string>> files;
};

InputList& Inputs() {
  static InputList inputs;
  return inputs;
}

}  // namespace

// A path whose identity cannot be had is passed over without an error. A file noted under two
// names keeps the first, and that is the name a refusal quotes.
void RunInputs::Note(const std::string& path) {
  std::optional<FileIdentity> identity = IdentityOf(path);
  if (!identity) return;
  InputList& inputs = Inputs();
  std::lock_guard lock(inputs.mutex);
  for (const auto& [known, name] : inputs.files)
    if (known == *identity) return;
  inputs.files.emplace_back(*identity, path);
}

namespace {

std::optional<std::string> InputOf(const FileIdentity& identity) {
  InputList& inputs = Inputs();
  std::lock_guard lock(inputs.mutex);
  for (const auto& [known, name] : inputs.files)
    if (known == identity) return name;
  return std::nullopt;
}

}  // namespace

// Pipes and terminals are left out. A regular file goes in under the name of standard input, so a
// refusal quotes that name and not the path it was redirected from.
void RunInputs::NoteStandardInput() {
  const std::optional<PathFacts> facts = FactsOfDescriptor(kStandardInput);
  if (!facts || !facts->regular) return;
  InputList& inputs = Inputs();
  std::lock_guard lock(inputs.mutex);
  inputs.files.emplace_back(facts->identity, kStandardInputName);
}

std::optional<std::string> RunInputs::StandardOutputIsInput() {
  const std::optional<PathFacts> facts = FactsOfDescriptor(kStandardOutput);
  if (!facts || !facts->regular) return std::nullopt;
  return InputOf(facts->identity);
}

std::optional<std::string> RunInputs::SameAs(const std::string& path) {
  std::optional<FileIdentity> identity = IdentityOf(path);
  if (!identity) return std::nullopt;
  return InputOf(*identity);
}

// The default for outputs whose CanCutBack is false; a class that answers true there has to
// override this too.
void Output::CutBack(std::uint64_t) {
  Failure failure;
  failure.file = Where();
  failure.reason = "written bytes cannot be taken back";
  throw failure;
}

void StandardOutput::Write(std::string_view bytes) {
  try {
    WriteAll(kStandardOutput, bytes);
  } catch (const BasicError& error) {
    if (error.osError == EPIPE) throw OutputClosed{};
    throw FailureOn("standard output", error);
  }
  // Counted only after the whole write has succeeded: one that throws adds nothing, even if some
  // bytes went out.
  written_ += bytes.size();
}

// Runs one step on the file and translates what it throws. The constructor needs handlers of its
// own because file_ is still null there and could not supply the path.
template <typename Step>
void OutputFile::Guarded(Step step) {
  try {
    step();
  } catch (const BasicError& error) {
    throw FailureOn(file_ ? file_->Path() : std::string(), error);
  } catch (const ExistingFile& existing) {
    throw Refusal(existing.path, refusal_);
  }
}

OutputFile::OutputFile(std::string path, Mode mode, std::string refusal) : refusal_(std::move(refusal)) {
  // Compared by identity before PublishedFile is made, so an input reached by another name is
  // caught too; the second message then gives the name the input was noted under.
  if (std::optional<std::string> input = RunInputs::SameAs(path)) {
    Failure failure;
    failure.file = path;
    failure.reason = *input == path
                         ? "the output is also an input of this run: refused, nothing written"
                         : "the output is the same file as the input " + *input + ": refused, nothing written";
    throw failure;
  }
  try {
    file_ = std::make_unique<PublishedFile>(path, mode);
  } catch (const BasicError& error) {
    throw FailureOn(path, error);
  } catch (const ExistingFile& existing) {
    throw Refusal(existing.path, refusal_);
  }
}

void OutputFile::Write(std::string_view bytes) {
  Guarded([&] { file_->Write(bytes); });
  written_ = file_->BytesWritten();
}

void OutputFile::Commit() {
  Guarded([&] { file_->Publish(); });
}

void OutputFile::Seal() {
  Guarded([&] { file_->Seal(); });
}

void OutputFile::Abandon() { file_->Abandon(); }

void OutputFile::CutBack(std::uint64_t bytes) {
  Guarded([&] { file_->CutBack(bytes); });
  written_ = bytes;
}

std::string OutputFile::State() const {
  // An Append that had to create its file does not count as appended and falls through to the test
  // below.
  if (file_->FileMode() == Mode::Append && !file_->Created()) return "appended";
  return file_->Replacing() ? "replaced" : "new";
}

std::string OutputFile::Where() const { return file_->Path() + " (" + State() + ")"; }

// Zero is tested first, so an empty set reads "new". Of 5 files, 5 replaced gives "replaced" and 2
// gives "2 replaced".
std::string ReplacedOf(size_t replaced, size_t count) {
  return replaced == 0 ? "new" : replaced == count ? "replaced" : std::to_string(replaced) + " replaced";
}

std::string WhereOfSet(const std::string& path, bool oneFile, const std::vector<std::unique_ptr<OutputFile>>& files) {
  if (oneFile) return path + " (" + (files.empty() ? std::string("new") : files.front()->State()) + ")";
  size_t replaced = 0;
  for (const auto& file : files) replaced += file->State() == "replaced";
  return path + " (" + std::to_string(files.size()) + (files.size() == 1 ? " file, " : " files, ") +
         ReplacedOf(replaced, files.size()) + ")";
}

}  // namespace vigilon::cli
