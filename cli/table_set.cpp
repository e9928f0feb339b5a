/*
 * Collects the output files of one command and puts them into place only once all of them are
 * sealed. A TableSet opens its files when it is built, either one workbook or one file per name in
 * a folder; the caller fills them and then calls Commit. A set destroyed before that drops its
 * files and then the folder, if it made it. Workbook bytes pass first through a WorkbookScratch,
 * written by name and then copied into the output.
 */
#include "cli/table_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "errors/failure_policy.h"
#include "host/errno_codes.h"
#include "host/posix_file_system.h"

namespace vigilon::cli {

namespace {

[[noreturn]] void Fail(const std::string& path, const BasicError& error) {
  Failure failure;
  failure.error = error;
  failure.file = path;
  throw failure;
}

[[noreturn]] void Fail(const std::string& path, int osError) {
  Fail(path, BasicError{FileErrorCode(osError), {}, osError});
}

}  // namespace

WorkbookScratch::WorkbookScratch() {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
  unnamed_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed_ >= 0) {
    // The file has no name in the folder, so the path of its descriptor serves as one. It holds
    // only inside this process and while unnamed_ stays open.
    name_ = "/proc/self/fd/" + std::to_string(unnamed_);
    return;
  }
  // Not every file system takes O_TMPFILE, so a failure falls back to a named file, which the
  // destructor has to unlink.
  std::string name = folder + "/vigilon-workbook-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) Fail(folder, errno);
  close(fd);
  name_ = name;
}

WorkbookScratch::~WorkbookScratch() {
  if (unnamed_ >= 0) {
    close(unnamed_);
  } else if (!name_.empty()) {
    unlink(name_.c_str());
  }
}

void WorkbookScratch::CopyInto(const std::function<void(std::string_view)>& write) const {
  FileHandle in = -1;
  try {
    in = HostFiles().OpenForReading(name_);
  } catch (const BasicError& error) {
    Fail(name_, error);
  }
  struct Closing {
    FileHandle fd;
    ~Closing() { HostFiles().Close(fd); }
  } closing{in};
  std::string chunk(1 << 20, '\0');
  for (std::uint64_t offset = 0;;) {
    size_t got;
    try {
      got = HostFiles().ReadAt(in, offset, chunk.data(), chunk.size());
    } catch (const BasicError& error) {
      Fail(name_, error);
    }
    if (got == 0) return;
    write(std::string_view(chunk.data(), got));
    offset += got;
  }
}

TableSet::TableSet(std::string path, bool workbook, const std::vector<std::string>& fileNames, bool replace)
    : path_(std::move(path)), workbook_(workbook) {
  const auto mode = replace ? OutputFile::Mode::Replace : OutputFile::Mode::New;
  const std::string refusal = "give --force to replace it";
  if (workbook_) {
    files_.push_back(std::make_unique<OutputFile>(path_, mode, refusal));
    return;
  }
  if (mkdir(path_.c_str(), 0777) == 0) {
    madeFolder_ = true;
  } else if (errno != EEXIST) {
    Fail(path_, errno);
  }
  try {
    for (const std::string& name : fileNames)
      files_.push_back(std::make_unique<OutputFile>(path_ + "/" + name, mode, refusal));
  } catch (...) {
    // The destructor does not run when a constructor throws, so the cleaning up is repeated here.
    // The files go first because rmdir removes only an empty folder.
    files_.clear();
    if (madeFolder_) rmdir(path_.c_str());
    throw;
  }
}

TableSet::~TableSet() {
  if (committed_) return;
  files_.clear();  // each abandoned: nothing of it is left
  if (madeFolder_) rmdir(path_.c_str());
}

void TableSet::WriteWorkbook(const std::function<void(const std::string& name)>& write) {
  const WorkbookScratch scratch;
  write(scratch.Name());
  scratch.CopyInto([&](std::string_view bytes) { files_.front()->Write(bytes); });
}

void TableSet::Commit() {
  // Two passes, so that a file that cannot be sealed throws before any other has been put into
  // place.
  for (auto& file : files_) file->Seal();
  for (auto& file : files_) file->Commit();
  committed_ = true;
}

std::uint64_t TableSet::BytesWritten() const {
  std::uint64_t bytes = 0;
  for (const auto& file : files_) bytes += file->BytesWritten();
  return bytes;
}

std::string TableSet::Where() const {
  if (workbook_) return path_ + " (new)";
  return path_ + " (" + std::to_string(files_.size()) + " files, new)";
}

}  // namespace vigilon::cli
