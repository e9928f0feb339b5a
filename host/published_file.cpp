#include "host/published_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "engine/error_codes/basic_error.h"
#include "engine/files/output_buffer.h"
#include "engine/files/text_files.h"
#include "host/errno_codes.h"
#include "host/folders.h"
#include "host/posix_file_system.h"
#include "host/signals.h"

namespace vigilon {

namespace {

PosixFileSystem& Files() {
  static PosixFileSystem files = PosixFileSystem::ForHostPaths();
  return files;
}

// The permissions a new file gets (0666 less the umask), for a file made
// under a temporary name with other permissions.
mode_t NewFileMode() {
  static const mode_t mode = [] {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
  }();
  return mode;
}

int SyncFile(int fd) { return fsync(fd) == 0 || errno == EINVAL ? 0 : errno; }

}  // namespace

void PublishedFile::Fail(int osError) const { throw BasicError{FileErrorCode(osError), {}, osError}; }

PublishedFile::PublishedFile(std::string path, Mode mode) : path_(std::move(path)), mode_(mode) {
  // A character device or a FIFO is written into as it is, whatever the
  // mode: nothing can be put beside it or renamed over it (a null device
  // replaced by a regular file breaks every program). Any other name that
  // holds no regular file or folder is refused.
  struct stat named;
  if (stat(path_.c_str(), &named) == 0 && !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode)) {
    if (!S_ISCHR(named.st_mode) && !S_ISFIFO(named.st_mode))
      throw BasicError{FileErrorCode(EINVAL),
                       "it is neither a regular file, a character device nor a FIFO: refused, nothing written", 0};
    device_ = true;
    // A FIFO nobody reads yet waits here; a signal ends the wait as it ends
    // the run.
    while ((fd_ = open(path_.c_str(), O_WRONLY | O_CLOEXEC)) < 0 && errno == EINTR) StopIfInterrupted();
    if (fd_ < 0) Fail(errno);
    return;
  }
  if (mode_ == Mode::Append) {
    created_ = !IdentityOf(path_);
    try {
      fd_ = Files().OpenForAppending(path_);
      std::uint64_t size = Files().Size(fd_);
      start_ = AppendingStart(Files(), fd_).value_or(size);
      tail_.resize(static_cast<size_t>(size - start_));
      if (!tail_.empty()) Files().ReadAt(fd_, start_, tail_.data(), tail_.size());
      if (start_ != size) Files().Truncate(fd_, start_);
    } catch (BasicError& error) {
      if (fd_ >= 0) close(fd_);
      fd_ = -1;
      if (created_) unlink(path_.c_str());
      throw;
    }
    return;
  }
  struct stat info;
  if (stat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) Fail(EISDIR);
  if (mode_ == Mode::New && lstat(path_.c_str(), &info) == 0) throw ExistingFile{path_};
  replacing_ = mode_ == Mode::Replace && lstat(path_.c_str(), &info) == 0;
  fd_ = open(FolderOf(path_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a hidden name beside the final one.
    temporary_ = HiddenName();
    fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode());
    if (fd_ < 0) temporary_.clear();
  }
  if (fd_ < 0) Fail(errno);
}

std::string PublishedFile::HiddenName() const {
  std::string folder = path_.rfind('/') == std::string::npos ? "" : FolderOf(path_) + "/";
  if (folder == "//") folder = "/";
  // The process and a count: two outputs of one name in one run never meet.
  static std::atomic<unsigned> made{0};
  return folder + "." + NameOf(path_) + ".partial-" + std::to_string(getpid()) + "-" + std::to_string(++made);
}

PublishedFile::~PublishedFile() {
  if (!published_) Abandon();
}

void PublishedFile::Write(std::string_view bytes) {
  if (fd_ < 0) Fail(EBADF);
  size_t taken = 0;
  try {
    WriteEvery(
        bytes, [this](const char* data, size_t size) { return Files().Write(fd_, data, size); }, taken);
  } catch (BasicError& error) {
    written_ += taken;
    if (error.osError == 0) error.osError = ENOSPC;
    throw;
  }
  written_ += bytes.size();
  // The disk starts on what is written while the rest is made, so that the
  // sync at the end has little left to wait for.
  if (!device_ && written_ - syncStarted_ >= kSyncAhead) {
    const auto from = static_cast<off64_t>((mode_ == Mode::Append ? start_ : 0) + syncStarted_);
    sync_file_range(fd_, from, static_cast<off64_t>(written_ - syncStarted_), SYNC_FILE_RANGE_WRITE);
    syncStarted_ = written_;
  }
}

void PublishedFile::CutBack(std::uint64_t bytes) {
  if (device_) Fail(ESPIPE);  // what a device took is gone
  // Appending writes at the end of the file wherever its offset is; the
  // others write at the offset, which goes back with the length.
  const auto length = static_cast<off_t>((mode_ == Mode::Append ? start_ : 0) + bytes);
  if (ftruncate(fd_, length) != 0 || (mode_ != Mode::Append && lseek(fd_, length, SEEK_SET) != length)) Fail(errno);
  written_ = bytes;
  syncStarted_ = std::min(syncStarted_, bytes);
}

// The bytes on the disk, and an unnamed file given its hidden name so that
// its descriptor can be closed.
void PublishedFile::SyncAndKeepName() {
  if (device_) return;
  // Nothing was appended: the end-of-file mark cut off at the opening, and
  // whatever followed it, go back as they were.
  if (mode_ == Mode::Append && written_ == 0 && !tail_.empty()) {
    Write(tail_);
    written_ = 0;
    tail_.clear();
  }
  if (int error = SyncFile(fd_)) Fail(error);
  if (mode_ != Mode::Append && temporary_.empty()) {
    temporary_ = HiddenName();
    std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      int error = errno;
      temporary_.clear();
      Fail(error);
    }
    if (fchmod(fd_, NewFileMode()) != 0) Fail(errno);
  }
}

void PublishedFile::Seal() {
  if (sealed_ || published_) return;
  SyncAndKeepName();
  int fd = fd_;
  fd_ = -1;
  sealed_ = true;
  if (close(fd) != 0 && errno != EINTR) Fail(errno);
}

void PublishedFile::Publish() {
  if (published_) return;
  if (!sealed_) SyncAndKeepName();
  if (device_) {
    // Nothing to put into place.
  } else if (mode_ != Mode::Append) {
    int result =
        mode_ == Mode::Replace ? rename(temporary_.c_str(), path_.c_str()) : link(temporary_.c_str(), path_.c_str());
    if (result != 0) {
      int error = errno;
      if (error == EEXIST && mode_ == Mode::New) throw ExistingFile{path_};
      Fail(error);
    }
    if (mode_ == Mode::New) unlink(temporary_.c_str());
    temporary_.clear();
    if (int error = SyncFolder(FolderOf(path_))) {
      // The name may not survive a crash: the file does not count as written.
      if (mode_ == Mode::New) unlink(path_.c_str());
      Fail(error);
    }
  } else if (created_) {
    if (int error = SyncFolder(FolderOf(path_))) Fail(error);
  }
  published_ = true;
  if (fd_ >= 0) {
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 && errno != EINTR) Fail(errno);
  }
}

void PublishedFile::Withdraw() {
  if (published_ && !device_) unlink(path_.c_str());
}

void PublishedFile::Abandon() {
  if (published_) return;
  published_ = true;  // nothing more happens to the file
  if (device_) {
    // What a device took cannot be taken back; the name is left alone.
  } else if (mode_ == Mode::Append) {
    if (created_) {
      unlink(path_.c_str());
    } else {
      int fd = fd_ >= 0 ? fd_ : open(path_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd >= 0) {
        if (ftruncate(fd, static_cast<off_t>(start_)) == 0 && !tail_.empty() &&
            pwrite(fd, tail_.data(), tail_.size(), static_cast<off_t>(start_)) < 0) {
          // Nothing more can be done for the file's old last bytes.
        }
        fsync(fd);
        if (fd != fd_) close(fd);
      }
    }
  }
  if (!temporary_.empty()) unlink(temporary_.c_str());
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void PublishWholeFile(const std::string& path, std::string_view bytes, PublishedFile::Mode mode) {
  PublishedFile file(path, mode);
  file.Write(bytes);
  file.Publish();
}

}  // namespace vigilon
