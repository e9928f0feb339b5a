#include "host/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vigilon {

Descriptor::~Descriptor() {
  if (fd_ >= 0) close(fd_);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

Descriptor Descriptor::OpenForReading(const std::string& path) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return Descriptor(fd);
}

bool IsTerminal(int fd) { return isatty(fd) == 1; }

}  // namespace vigilon
