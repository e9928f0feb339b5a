#include "host/posix_printer_port.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "console/basic_error.h"

namespace vigilon {

PosixPrinterPort::~PosixPrinterPort() { CloseQuietly(); }

void PosixPrinterPort::Open() {
  if (IsCommand()) {
    // A command that has ended must show as a failed write, not end us.
    signal(SIGPIPE, SIG_IGN);
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw BasicError{ErrorCode::DeviceTimeout};
    pid_t child = fork();
    if (child < 0) {
      close(pipeEnds[0]);
      close(pipeEnds[1]);
      throw BasicError{ErrorCode::DeviceTimeout};
    }
    if (child == 0) {
      // The command's own output must not reach the screen.
      int devNull = open("/dev/null", O_WRONLY);
      dup2(pipeEnds[0], STDIN_FILENO);
      if (devNull >= 0) {
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
      }
      signal(SIGPIPE, SIG_DFL);  // the command gets the usual behaviour back
      execl("/bin/sh", "sh", "-c", target_.c_str() + 1, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeEnds[0]);
    fd_ = pipeEnds[1];
    child_ = child;
  } else {
    fd_ = open(target_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      int error = errno;
      bool noDevice = error == ENOENT || error == ENOTDIR || error == ENXIO || error == ENODEV;
      throw BasicError{noDevice ? ErrorCode::DeviceUnavailable : ErrorCode::DeviceTimeout};
    }
  }
  used_ = true;
}

size_t PosixPrinterPort::Write(const char* data, size_t size) {
  if (fd_ < 0) Open();
  for (;;) {
    ssize_t put = write(fd_, data, size);
    if (put > 0) return static_cast<size_t>(put);
    if (put < 0 && errno == EINTR) continue;
    // A command that has ended, or a device that refuses: opened afresh at
    // the next try.
    CloseQuietly();
    throw BasicError{ErrorCode::DeviceFault};
  }
}

// Closes the stream and waits for a command to end; false when the close
// failed or the command did not end successfully.
bool PosixPrinterPort::CloseStream() {
  bool fine = true;
  if (fd_ >= 0) fine = close(fd_) == 0 || errno == EINTR;
  fd_ = -1;
  if (child_ > 0) {
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    fine = fine && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  child_ = -1;
  return fine;
}

void PosixPrinterPort::CloseQuietly() { CloseStream(); }

void PosixPrinterPort::Release() {
  if (fd_ < 0) return;
  if (!CloseStream()) throw BasicError{ErrorCode::DeviceFault};
}

std::string PosixPrinterPort::OutputFile() const {
  if (!used_ || IsCommand()) return "";
  char resolved[PATH_MAX];
  if (realpath(target_.c_str(), resolved)) return resolved;
  return target_;
}

}  // namespace vigilon
