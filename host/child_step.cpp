/*
 * Forks, runs the step in the child and carries its result back through the exit status, while the
 * parent alternates a non-blocking wait with a check for interrupts.
 */
#include "host/child_step.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "host/signals.h"

namespace vigilon {

std::optional<int> RunInChild(const std::function<int()>& step) {
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    // Stays 1 when the step throws: no exception may unwind into the child's copy of the caller's
    // stack.
    int result = 1;
    try {
      result = step();
    } catch (...) {
    }
    _exit(result & 0xFF);
  }
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(child, &status, WNOHANG);
    // A child ended by a signal gives 128 plus its number, so SIGKILL (9) comes back as 137.
    if (ended == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (ended < 0 && errno != EINTR) return 1;
    if (InterruptRequested()) {
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      throw Interrupted{};
    }
    const timespec pause{0, 50 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace vigilon
