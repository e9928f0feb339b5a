/*
 * Keeps one owner for each open descriptor by taking the number out of the source on a move, and
 * passes whole-buffer writes to one file layer shared by all calls.
 */
#include "host/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "engine/files/output_buffer.h"
#include "host/posix_file_system.h"

namespace vigilon {

Descriptor::~Descriptor() {
  if (fd_ >= 0) close(fd_);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its stale number.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

std::string ReopenName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

Descriptor Descriptor::OpenForReading(const std::string& path) {
  int fd;
  // Only an open broken off by a signal is repeated; other failures leave -1, which Valid()
  // reports.
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return Descriptor(fd);
}

void WriteAll(int fd, std::string_view bytes) {
  static PosixFileSystem files = PosixFileSystem::ForHostPaths();
  size_t taken = 0;
  WriteEvery(
      bytes, [fd](const char* data, size_t size) { return files.Write(fd, data, size); }, taken);
}

}  // namespace vigilon
