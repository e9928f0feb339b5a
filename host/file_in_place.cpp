#include "host/file_in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/basic_error.h"
#include "console/output_buffer.h"
#include "host/drive_map.h"
#include "host/errno_codes.h"
#include "host/posix_file_system.h"

namespace vigilon {

namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
  throw BasicError{FileErrorCode(error), path + ": " + std::strerror(error), error};
}

}  // namespace

void WriteFileInPlace(const std::string& path, std::string_view bytes) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temporary = folder + "." + name + ".XXXXXX";
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) Fail(path, errno);
  auto abandon = [&](int error) {
    close(fd);
    unlink(temporary.c_str());
    Fail(path, error);
  };
  // The permissions a new file would get, not mkstemp's private ones.
  static const mode_t mask = [] {
    mode_t m = umask(0);
    umask(m);
    return m;
  }();
  if (fchmod(fd, 0666 & ~mask) != 0) abandon(errno);
  // Short writes and interrupted ones are the host file layer's to repeat.
  static const DriveMap noDrives;
  PosixFileSystem files(noDrives);
  OutputBuffer buffer(bytes.size());
  buffer.Append(bytes);
  try {
    buffer.Flush([&](const char* data, size_t size) { return files.Write(fd, data, size); });
  } catch (const BasicError& error) {
    abandon(error.osError != 0 ? error.osError : ENOSPC);
  }
  if (fsync(fd) != 0) abandon(errno);
  if (close(fd) != 0) {
    int error = errno;
    unlink(temporary.c_str());
    Fail(path, error);
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    int error = errno;
    unlink(temporary.c_str());
    Fail(path, error);
  }
}

}  // namespace vigilon
