#include "host/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/error_codes/basic_error.h"
#include "host/errno_codes.h"
#include "host/path_names.h"
#include "host/standard_input.h"

namespace vigilon {

namespace {

[[noreturn]] void Fail(int error, const std::string& hostPath = {}) {
  bool missingDirectory = false;
  if (error == ENOENT && !hostPath.empty()) {
    const std::string parent = FolderOf(hostPath);
    struct stat info;
    missingDirectory = stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
  }
  throw BasicError{FileErrorCode(error, missingDirectory), {}, error};
}

}  // namespace

FileHandle PosixFileSystem::Open(const std::string& path, int flags) {
  if (path.empty()) throw BasicError{ErrorCode::BadFileName};
  if (path.find('\0') != std::string::npos) throw BasicError{ErrorCode::BadFileName};
  // A host path "-" is standard input's copy, once a command has taken it.
  const std::string hostPath = drives_ ? drives_->Resolve(path) : OpenableName(path);
  // Non-blocking, so that a FIFO without a writer cannot hang the opening.
  int fd = open(hostPath.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) Fail(errno, hostPath);
  struct stat info;
  if (fstat(fd, &info) != 0) {
    int error = errno;
    close(fd);
    Fail(error);
  }
  // Only regular files are files on a disk; a directory, a FIFO or a device
  // given as a file name is refused as an access error.
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    throw BasicError{ErrorCode::PathFileAccessError, {}, S_ISDIR(info.st_mode) ? EISDIR : 0};
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

FileHandle PosixFileSystem::OpenForReading(const std::string& path) { return Open(path, O_RDONLY); }

FileHandle PosixFileSystem::OpenForAppending(const std::string& path) {
  FileHandle fd = Open(path, O_RDWR | O_CREAT | O_APPEND);
  // A file another program is writing counts as locked: error 70, whose
  // message the dialogues show as it stands ("DISK WRITE-PROTECTED."); a
  // command line names the cause.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    close(fd);
    if (error != EWOULDBLOCK) throw BasicError{FileErrorCode(error), {}, error};
    throw BasicError{ErrorCode::PermissionDenied, drives_ ? "" : "the file is locked by another program", error};
  }
  return fd;
}

size_t PosixFileSystem::Read(FileHandle file, char* data, size_t size) {
  for (;;) {
    ssize_t got = read(file, data, size);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) Fail(errno);
  }
}

size_t PosixFileSystem::Write(FileHandle file, const char* data, size_t size) {
  for (;;) {
    ssize_t put = write(file, data, size);
    if (put > 0) return static_cast<size_t>(put);
    if (put == 0) throw BasicError{ErrorCode::DiskFull};
    if (errno != EINTR) Fail(errno);
  }
}

void PosixFileSystem::Close(FileHandle file) {
  if (close(file) != 0 && errno != EINTR) Fail(errno);
}

FileIdentity PosixFileSystem::Identity(FileHandle file) {
  struct stat info;
  if (fstat(file, &info) != 0) Fail(errno);
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::uint64_t PosixFileSystem::Size(FileHandle file) {
  struct stat info;
  if (fstat(file, &info) != 0) Fail(errno);
  return static_cast<std::uint64_t>(info.st_size);
}

size_t PosixFileSystem::ReadAt(FileHandle file, std::uint64_t offset, char* data, size_t size) {
  for (;;) {
    ssize_t got = pread(file, data, size, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) Fail(errno);
  }
}

void PosixFileSystem::Truncate(FileHandle file, std::uint64_t size) {
  if (ftruncate(file, static_cast<off_t>(size)) != 0) Fail(errno);
}

void PosixFileSystem::Sync(FileHandle file) {
  // A file system that cannot sync (EINVAL: a pipe, some special files)
  // holds nothing to lose.
  if (fsync(file) != 0 && errno != EINVAL) Fail(errno);
}

void PosixFileSystem::StartWriting(FileHandle file, std::uint64_t offset, std::uint64_t length) {
  sync_file_range(file, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
}

}  // namespace vigilon
