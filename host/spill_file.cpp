/*
 * Keeps bytes in a temporary file with no name of its own, reached by descriptor. Append writes at
 * size_ and ReadAt at the offset it is given, so neither uses or moves the shared file position.
 * Calls interrupted by a signal are retried, and other errors are thrown as BasicError.
 */
#include "host/spill_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "engine/error_codes/basic_error.h"
#include "host/descriptor.h"
#include "host/errno_codes.h"
#include "host/scratch_file.h"

namespace vigilon {

namespace {

[[noreturn]] void Fail(int error) { throw BasicError{FileErrorCode(error), {}, error}; }

}  // namespace

SpillFile::SpillFile(const std::string& folder) : folder_(folder.empty() ? TemporaryFolder() : folder) {
  fd_ = open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Only these errors lead to the named file; others, such as a missing folder, go straight to
  // Fail.
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name = folder_ + "/.vigilon-spill-XXXXXX";
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0) unlink(name.c_str());
  }
  if (fd_ < 0) Fail(errno);
}

SpillFile::~SpillFile() {
  if (fd_ >= 0) close(fd_);
}

void SpillFile::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(size_));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) Fail(errno);
    // A write that makes no progress would otherwise repeat forever, so it is treated as a full
    // disk.
    if (put == 0) Fail(ENOSPC);
    // A write may be partial: if 60 of 100 bytes go out, size_ grows by 60 and the next pass
    // writes the other 40 after them.
    size_ += static_cast<std::uint64_t>(put);
    bytes.remove_prefix(static_cast<size_t>(put));
  }
}

size_t SpillFile::ReadAt(std::uint64_t offset, char* data, size_t size) const {
  for (;;) {
    ssize_t got = pread(fd_, data, size, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) Fail(errno);
  }
}

std::string SpillFile::ReopenName() const { return vigilon::ReopenName(fd_); }

void SpillFile::Clear() {
  if (ftruncate(fd_, 0) != 0) Fail(errno);
  size_ = 0;
}

}  // namespace vigilon
