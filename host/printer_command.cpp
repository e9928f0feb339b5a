#include "host/printer_command.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "host/signals.h"

namespace vigilon {

namespace {

constexpr size_t kErrorTailBytes = 4096;
constexpr int kEndGraceMs = 1000;  // between asking a command to end and killing it
constexpr int kExitPollMs = 50;    // how often the end is looked for without a process descriptor

struct UniqueFd {
  int fd = -1;
  UniqueFd() = default;
  explicit UniqueFd(int owned) : fd(owned) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }
  void Reset() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// The command's process, leader of a process group of its own: the group is
// ended and the leader reaped however the run ends. The leader is left
// unreaped until then, so that the group's number cannot pass to another
// process while it is signalled.
struct Child {
  pid_t pid = -1;
  UniqueFd exitFd;  // readable once the leader has ended
  int status = 0;
  bool exited = false;
  bool reaped = false;
  ~Child() { End(); }

  // The leader has ended (it stays a zombie until Reap).
  bool Exited() {
    if (pid < 0 || exited) return true;
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      exited = true;
    return exited;
  }
  // Kills whatever the command left running in its group, then reaps the leader.
  void Reap() {
    if (pid < 0 || reaped) return;
    kill(-pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    reaped = true;
  }
  // Asks the whole group to end, then kills it when the leader does not end.
  void End() {
    if (pid < 0 || reaped) return;
    if (!Exited()) {
      kill(-pid, SIGTERM);
      Deadline grace(kEndGraceMs);
      while (!Exited() && !grace.Passed()) {
        pollfd entry{exitFd.fd, POLLIN, 0};
        if (exitFd.fd >= 0) {
          poll(&entry, 1, grace.Left());
        } else {
          poll(nullptr, 0, std::min(grace.Left(), kExitPollMs));
        }
      }
    }
    Reap();
  }
};

// The last bytes of the command's standard error.
struct ErrorTail {
  std::string text;
  bool cut = false;
  void Keep(const char* data, size_t size) {
    text.append(data, size);
    if (text.size() > kErrorTailBytes) {
      text.erase(0, text.size() - kErrorTailBytes);
      cut = true;
    }
  }
};

// Reads what the command has written to its standard error; false at its end.
bool DrainErrors(int fd, ErrorTail& tail) {
  char buffer[1024];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      tail.Keep(buffer, static_cast<size_t>(got));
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

// The pipes the command gets: its input (whose reading end is kept here
// too, so that what the command left unread can be measured when it ends)
// and its standard error.
struct Pipes {
  UniqueFd input, inputReadEnd, errors;
};

void Start(const std::string& command, Child& child, Pipes& pipes) {
  int inputEnds[2], errorEnds[2];
  if (pipe2(inputEnds, O_CLOEXEC) != 0) return;
  if (pipe2(errorEnds, O_CLOEXEC) != 0) {
    close(inputEnds[0]);
    close(inputEnds[1]);
    return;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // A group of its own: a terminal's Ctrl-C is the program's to act on,
    // and the group can be ended whole.
    setpgid(0, 0);
    // The command's own output must not reach the screen; its errors are kept.
    int devNull = open("/dev/null", O_WRONLY);
    dup2(inputEnds[0], STDIN_FILENO);
    if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
    dup2(errorEnds[1], STDERR_FILENO);
    // The command gets the usual behaviour of what the program ignores.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(errorEnds[1]);
  pipes.input.fd = inputEnds[1];
  pipes.inputReadEnd.fd = inputEnds[0];
  pipes.errors.fd = errorEnds[0];
  if (pid < 0) {
    pipes.input.Reset();
    pipes.inputReadEnd.Reset();
    pipes.errors.Reset();
    return;
  }
  setpgid(pid, pid);  // also here, so that the group exists before it is signalled
  child.pid = pid;
  child.exitFd.fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  fcntl(pipes.input.fd, F_SETFL, O_NONBLOCK);
  fcntl(pipes.errors.fd, F_SETFL, O_NONBLOCK);
}

std::string Seconds(int timeoutMs) {
  return timeoutMs % 1000 == 0 ? std::to_string(timeoutMs / 1000) + " s" : std::to_string(timeoutMs) + " ms";
}

}  // namespace

PrinterCommandRun RunPrintCommand(const std::string& command, std::string_view job, int timeoutMs) {
  // A command that has ended must show as a failed write, not end us.
  signal(SIGPIPE, SIG_IGN);
  PrinterCommandRun run;
  Child child;
  Pipes pipes;
  ErrorTail tail;
  Start(command, child, pipes);
  if (child.pid < 0) {
    run.outcome = "could not be started";
    return run;
  }
  size_t sent = 0;
  Deadline deadline(timeoutMs);
  while (!child.Exited()) {
    if (sent == job.size() && pipes.input.fd >= 0) pipes.input.Reset();  // the end of the job
    pollfd entries[3] = {{pipes.input.fd, POLLOUT, 0}, {pipes.errors.fd, POLLIN, 0}, {child.exitFd.fd, POLLIN, 0}};
    int wait = child.exitFd.fd >= 0 ? deadline.Left() : std::min(deadline.Left(), kExitPollMs);
    WaitResult result = WaitFor(entries, 3, wait, false);
    if (result == WaitResult::Signalled) {
      if (ServiceSignals()) deadline.Renew();  // time stopped does not count
      continue;
    }
    if (pipes.errors.fd >= 0 && (entries[1].revents & (POLLIN | POLLHUP))) {
      if (!DrainErrors(pipes.errors.fd, tail)) pipes.errors.Reset();
      deadline.Renew();
    }
    if (pipes.input.fd >= 0 && (entries[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put = write(pipes.input.fd, job.data() + sent, job.size() - sent);
      if (put > 0) {
        sent += static_cast<size_t>(put);
        deadline.Renew();
      }
    }
    if (deadline.Passed() && !child.Exited()) {
      child.End();
      run.timedOut = true;
      run.outcome = "no answer for " + Seconds(timeoutMs);
      break;
    }
  }
  if (pipes.errors.fd >= 0) DrainErrors(pipes.errors.fd, tail);
  // Bytes still in the pipe when the command ended, or never sent: the
  // command did not read the whole job.
  int unreadInPipe = 0;
  if (ioctl(pipes.inputReadEnd.fd, FIONREAD, &unreadInPipe) != 0) unreadInPipe = 0;
  const bool unread = sent < job.size() || unreadInPipe > 0;
  child.Reap();
  run.errorTail = std::move(tail.text);
  run.tailCut = tail.cut;
  if (run.timedOut) return run;
  run.outcome = Outcome(child.status);
  const bool exitedZero = WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0;
  run.printed = exitedZero && !unread;
  if (exitedZero && unread) run.outcome = "exit status 0 without reading the whole job";
  return run;
}

namespace {

// Words the shell gives a meaning of its own before any program is looked
// up: reserved words and the builtins of a POSIX shell.
bool ShellWord(const std::string& word) {
  static const std::array<const char*, 48> words = {
      "!",      "{",     "}",     "[[",     "]]",       "if",      "then",  "else", "elif",    "fi",
      "case",   "esac",  "for",   "select", "while",    "until",   "do",    "done", "in",      "function",
      "time",   "break", ":",     ".",      "continue", "eval",    "exec",  "exit", "export",  "readonly",
      "return", "set",   "shift", "times",  "trap",     "unset",   "alias", "cd",   "command", "getopts",
      "hash",   "read",  "type",  "ulimit", "umask",    "unalias", "wait",  "local"};
  return std::find(words.begin(), words.end(), word) != words.end();
}

// NAME=...: a variable the shell sets for the command that follows.
bool Assignment(const std::string& word) {
  size_t equals = word.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  if (std::isdigit(static_cast<unsigned char>(word[0]))) return false;
  return std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(equals),
                     [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

}  // namespace

std::optional<std::string> PlainProgram(const std::string& command) {
  size_t start = command.find_first_not_of(" \t\n");
  if (start == std::string::npos) return std::string();  // an empty command starts nothing
  size_t end = command.find_first_of(" \t\n;|&<>()", start);
  std::string word = command.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // A bracket or an operator first ("(cat; echo) | lp"): a compound command.
  if (word.empty()) return std::nullopt;
  // Quoting and expansions are the shell's to undo.
  if (word.find_first_of("'\"\\$`*?[~") != std::string::npos) return std::nullopt;
  if (Assignment(word) || ShellWord(word)) return std::nullopt;
  return word;
}

bool ProgramExists(const std::string& word) {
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

bool CommandExists(const std::string& command) {
  std::optional<std::string> program = PlainProgram(command);
  return !program || ProgramExists(*program);
}

}  // namespace vigilon
