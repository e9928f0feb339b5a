/*
 * Carries a command's bytes to standard output or to a file whose work can be undone until it is
 * committed. The constructor opens the descriptor its mode calls for, Write and CutBack work on
 * it, and Commit names the file where needed and closes it. The destructor calls Abandon unless
 * committed_ is set, so an exception on the way undoes the output. An fd_ of -1 means nothing is
 * open, and Commit and Abandon then do nothing.
 */
#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "console/output_buffer.h"
#include "console/text_files.h"
#include "errors/failure_policy.h"
#include "host/drive_map.h"
#include "host/errno_codes.h"
#include "host/posix_file_system.h"

namespace vigilon::cli {

PosixFileSystem& HostFiles() {
  static const DriveMap noDrives;
  static PosixFileSystem files(noDrives);
  return files;
}

namespace {

// "out/a.pdf" gives "out", "a.pdf" gives ".", and "/a.pdf" gives "/", where cutting at the slash
// would leave an empty name.
std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

Failure OutputFailure(const BasicError& error, const std::string& path) {
  Failure failure;
  failure.error = error;
  failure.file = path;
  return failure;
}

// lstat does not follow a symbolic link, so a dangling link counts as existing, as it does for
// link() at Commit.
bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

void WriteAll(int fd, std::string_view bytes) {
  size_t taken = 0;
  WriteEvery(bytes, [fd](const char* data, size_t size) { return HostFiles().Write(fd, data, size); }, taken);
}

void StandardOutput::Write(std::string_view bytes) {
  try {
    WriteAll(STDOUT_FILENO, bytes);
  } catch (const BasicError& error) {
    throw OutputFailure(error, "standard output");
  }
  written_ += bytes.size();
}

void OutputFile::Fail(int osError, int code) const { throw OutputFailure(BasicError{code, {}, osError}, path_); }

void OutputFile::Refuse() const {
  Failure failure;
  failure.file = path_;
  failure.reason = "the file exists (" + refusal_ + ")";
  throw failure;
}

OutputFile::OutputFile(std::string path, Mode mode, std::string refusal)
    : path_(std::move(path)), mode_(mode), refusal_(std::move(refusal)) {
  if (mode_ == Mode::Append) {
    created_ = !Exists(path_);
    try {
      fd_ = HostFiles().OpenForAppending(path_);
      std::uint64_t size = HostFiles().Size(fd_);
      start_ = AppendingStart(HostFiles(), fd_).value_or(size);
      // The tail must be read before the truncation drops it. With a size of 1000 and a start of
      // 990, tail_ keeps 10 bytes and the file is cut to 990.
      tail_.resize(static_cast<size_t>(size - start_));
      if (!tail_.empty()) HostFiles().ReadAt(fd_, start_, tail_.data(), tail_.size());
      if (start_ != size) HostFiles().Truncate(fd_, start_);
    } catch (const BasicError& error) {
      // No destructor runs for an object whose constructor throws, so the descriptor is closed
      // here.
      if (fd_ >= 0) close(fd_);
      fd_ = -1;
      throw OutputFailure(error, path_);
    }
    return;
  }
  if (mode_ == Mode::New && Exists(path_)) Refuse();
  // Made in the final folder because link and rename cannot cross file systems.
  fd_ = open(Folder(path_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a hidden name beside the final one.
    temporary_ = HiddenName();
    fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) temporary_.clear();
  }
  if (fd_ < 0) Fail(errno, FileErrorCode(errno));
}

// For "out/a.pdf" in process 42 this is "out/.a.pdf.partial-42".
std::string OutputFile::HiddenName() const {
  size_t slash = path_.rfind('/');
  std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  std::string folder = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  return folder + "." + base + ".partial-" + std::to_string(getpid());
}

OutputFile::~OutputFile() {
  if (!committed_) Abandon();
}

void OutputFile::Write(std::string_view bytes) {
  try {
    WriteAll(fd_, bytes);
  } catch (const BasicError& error) {
    throw OutputFailure(error, path_);
  }
  written_ += bytes.size();
}

void OutputFile::Commit() {
  if (committed_ || fd_ < 0) return;
  // Nothing was appended: the end-of-file mark cut off at the opening, and
  // whatever followed it, go back as they were.
  if (mode_ == Mode::Append && written_ == 0 && !tail_.empty()) Write(tail_);
  if (mode_ == Mode::New || mode_ == Mode::Replace) {
    // An unnamed file gets a name: the final one, or for Replace a hidden
    // one that is then renamed over the final one.
    auto linkTo = [&](const std::string& name) {
      // The /proc entry is itself a symbolic link; AT_SYMLINK_FOLLOW makes linkat name the open
      // file instead of the entry.
      std::string self = "/proc/self/fd/" + std::to_string(fd_);
      return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    };
    int result;
    if (mode_ == Mode::Replace) {
      result = 0;
      if (temporary_.empty()) {
        temporary_ = HiddenName();
        result = linkTo(temporary_);
        // A name that could not be linked is not this object's, so Abandon must not unlink it.
        if (result != 0) temporary_.clear();
      }
      if (result == 0) result = rename(temporary_.c_str(), path_.c_str());
    } else {
      // link fails with EEXIST if the final name has appeared since the opening; rename would
      // overwrite that file.
      result = temporary_.empty() ? linkTo(path_) : link(temporary_.c_str(), path_.c_str());
    }
    if (result != 0) {
      int error = errno;
      if (error == EEXIST && mode_ == Mode::New) Refuse();
      Fail(error, FileErrorCode(error));
    }
    if (!temporary_.empty() && mode_ == Mode::New) unlink(temporary_.c_str());
    temporary_.clear();
  }
  // Set before the close: if Close fails, the error is thrown, but the file keeps its name and the
  // destructor neither undoes it nor closes the descriptor again.
  committed_ = true;
  int fd = fd_;
  fd_ = -1;
  try {
    HostFiles().Close(fd);
  } catch (const BasicError& error) {
    throw OutputFailure(error, path_);
  }
}

// Runs from the destructor, so errors are swallowed. An appended file that existed is cut to
// start_, which drops the new bytes, and then gets tail_ back.
void OutputFile::Abandon() {
  if (fd_ < 0) return;
  if (mode_ == Mode::Append) {
    if (created_) {
      unlink(path_.c_str());
    } else if (ftruncate(fd_, static_cast<off_t>(start_)) == 0 && !tail_.empty()) {
      try {
        WriteAll(fd_, tail_);
      } catch (const BasicError&) {
        // Nothing more can be done for the file's old last bytes.
      }
    }
  }
  if (!temporary_.empty()) unlink(temporary_.c_str());
  close(fd_);
  fd_ = -1;
  committed_ = true;
}

// `bytes` counts from this output's own start: with start_ at 990, CutBack(20) leaves 1010 bytes.
// It must not exceed BytesWritten(), since ftruncate would then extend the file with zeros.
void OutputFile::CutBack(std::uint64_t bytes) {
  // Appending writes at the end of the file wherever its offset is; the
  // others write at the offset, which goes back with the length.
  const auto length = static_cast<off_t>((mode_ == Mode::Append ? start_ : 0) + bytes);
  if (ftruncate(fd_, length) != 0 || (mode_ != Mode::Append && lseek(fd_, length, SEEK_SET) != length))
    Fail(errno, FileErrorCode(errno));
  written_ = bytes;
}

std::string OutputFile::Where() const { return path_ + (mode_ == Mode::Append && !created_ ? " (appended)" : " (new)"); }

}  // namespace vigilon::cli
