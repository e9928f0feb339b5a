#include "host/print_command.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <algorithm>
#include <cstdlib>

#include "host/signals.h"

namespace vigilon {

namespace {

constexpr size_t kErrorTailBytes = 4096;
constexpr int kEndGraceMs = 1000;  // between asking a command to end and killing it

struct UniqueFd {
  int fd = -1;
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }
  void Reset() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// The command's process: ended and reaped however the run ends.
struct Child {
  pid_t pid = -1;
  UniqueFd exitFd;  // readable once the process has ended
  int status = 0;
  bool reaped = false;
  ~Child() { End(); }

  bool Reap() {
    if (reaped || pid < 0) return reaped;
    if (waitpid(pid, &status, WNOHANG) == pid) reaped = true;
    return reaped;
  }
  // Asks the command to end, then kills it when it does not.
  void End() {
    if (pid < 0 || Reap()) return;
    kill(pid, SIGTERM);
    pollfd entry{exitFd.fd, POLLIN, 0};
    if (exitFd.fd >= 0) poll(&entry, 1, kEndGraceMs);
    if (Reap()) return;
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    reaped = true;
  }
};

void KeepTail(std::string& tail, const char* data, size_t size) {
  tail.append(data, size);
  if (tail.size() > kErrorTailBytes) tail.erase(0, tail.size() - kErrorTailBytes);
}

// Reads what the command has written to its standard error; false at its end.
bool DrainErrors(int fd, std::string& tail) {
  char buffer[1024];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      KeepTail(tail, buffer, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && errno == EAGAIN;
  }
}

std::string Outcome(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "ended abnormally";
}

void Start(const std::string& command, Child& child, UniqueFd& input, UniqueFd& errors) {
  int inputEnds[2], errorEnds[2];
  if (pipe2(inputEnds, O_CLOEXEC) != 0) return;
  if (pipe2(errorEnds, O_CLOEXEC) != 0) {
    close(inputEnds[0]);
    close(inputEnds[1]);
    return;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // The command's own output must not reach the screen; its errors are kept.
    int devNull = open("/dev/null", O_WRONLY);
    dup2(inputEnds[0], STDIN_FILENO);
    if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
    dup2(errorEnds[1], STDERR_FILENO);
    signal(SIGPIPE, SIG_DFL);  // the command gets the usual behaviour back
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(inputEnds[0]);
  close(errorEnds[1]);
  input.fd = inputEnds[1];
  errors.fd = errorEnds[0];
  if (pid < 0) {
    input.Reset();
    errors.Reset();
    return;
  }
  child.pid = pid;
  child.exitFd.fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  fcntl(input.fd, F_SETFL, O_NONBLOCK);
  fcntl(errors.fd, F_SETFL, O_NONBLOCK);
}

}  // namespace

CommandRun RunPrintCommand(const std::string& command, std::string_view job, int timeoutMs) {
  // A command that has ended must show as a failed write, not end us.
  signal(SIGPIPE, SIG_IGN);
  CommandRun run;
  Child child;
  UniqueFd input, errors;
  Start(command, child, input, errors);
  if (child.pid < 0) {
    run.outcome = "could not be started";
    return run;
  }
  size_t sent = 0;
  bool inputBroken = false;
  Deadline deadline(timeoutMs);
  while (!child.Reap()) {
    if (sent == job.size() && input.fd >= 0) input.Reset();  // the end of the job
    pollfd entries[3] = {{input.fd, POLLOUT, 0}, {errors.fd, POLLIN, 0}, {child.exitFd.fd, POLLIN, 0}};
    // Without a process descriptor the wait looks again every 50 ms.
    int wait = child.exitFd.fd >= 0 ? deadline.Left() : std::min(deadline.Left(), 50);
    WaitResult result = WaitFor(entries, 3, wait, false);
    if (result == WaitResult::Signalled) {
      if (ServiceSignals()) deadline.Renew();  // time stopped does not count
      continue;
    }
    if (errors.fd >= 0 && (entries[1].revents & (POLLIN | POLLHUP))) {
      if (!DrainErrors(errors.fd, run.errorTail)) errors.Reset();
      deadline.Renew();
    }
    if (input.fd >= 0 && (entries[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put = write(input.fd, job.data() + sent, job.size() - sent);
      if (put > 0) {
        sent += static_cast<size_t>(put);
        deadline.Renew();
      } else if (put < 0 && errno != EINTR && errno != EAGAIN) {
        // The command stopped reading: the job cannot have been printed whole.
        inputBroken = true;
        input.Reset();
        sent = job.size();
      }
    }
    if (deadline.Passed() && !child.Reap()) {
      child.End();
      run.timedOut = true;
      run.outcome = "no answer for " + (timeoutMs % 1000 == 0 ? std::to_string(timeoutMs / 1000) + " s"
                                                               : std::to_string(timeoutMs) + " ms");
      break;
    }
  }
  if (errors.fd >= 0) DrainErrors(errors.fd, run.errorTail);
  if (!run.timedOut) run.outcome = Outcome(child.status);
  // A command that ended before it was given the whole job (its exit seen
  // before the broken pipe) did not print it either.
  const bool unread = inputBroken || sent < job.size();
  run.printed = !run.timedOut && !unread && WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0;
  if (run.printed || run.timedOut) return run;
  if (unread && WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
    run.outcome = "exit status 0 without reading the whole job";
  return run;
}

bool CommandExists(const std::string& command) {
  size_t start = command.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  std::string word = command.substr(start, command.find_first_of(" \t;|&<>()", start) - start);
  if (word.empty()) return false;
  auto executable = [](const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
  };
  if (word.find('/') != std::string::npos) return executable(word);
  const char* path = std::getenv("PATH");
  std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (size_t from = 0; from <= folders.size();) {
    size_t colon = folders.find(':', from);
    if (colon == std::string::npos) colon = folders.size();
    std::string folder = folders.substr(from, colon - from);
    if (executable((folder.empty() ? "." : folder) + "/" + word)) return true;
    from = colon + 1;
  }
  return false;
}

}  // namespace vigilon
