#pragma once
// Signals only set flags here; the program acts on them at its next wait or
// guarded step.

#include <poll.h>
#include <signal.h>

#include <cstddef>
#include <functional>

#include "engine/console/step_watch.h"

namespace vigilon {

void InstallSignalHandlers();
// Ends the process as a write to a closed pipe does by default: by SIGPIPE,
// whatever was made of that signal before. Returns only if it is blocked.
void EndByClosedPipe();
// SIGINT, SIGTERM, SIGHUP or SIGQUIT arrived.
bool InterruptRequested();
// Throws Interrupted when one did: for long work outside guarded steps.
inline void StopIfInterrupted() {
  if (InterruptRequested()) throw Interrupted{};
}
// The watch of guarded steps with no keyboard behind them (a command's): a
// signal that asks the run to end is taken at the next step.
class SignalWatch final : public StepWatch {
 public:
  void BeforeStep() override { StopIfInterrupted(); }
};

// SIGWINCH arrived since the last call.
bool TakeResize();

// What the program does around a stop (Ctrl-Z, SIGTSTP) and when it is
// continued (SIGCONT): give the terminal back, then take it again and redraw.
void OnJobControl(std::function<void()> beforeStop, std::function<void()> afterContinue);
// Acts on the signals that need acting on now: throws Interrupted after a
// termination request; stops the process after a stop request and returns
// when it is continued. True when the program was stopped and continued.
bool ServiceSignals();

enum class WaitResult { Ready, TimedOut, Signalled };
// Waits until one of `fds` has one of its events (negative timeout: no
// limit) or a signal arrives, with no race between a signal arriving and the
// wait starting. A pending resize ends the wait only when `wakeOnResize`.
WaitResult WaitFor(pollfd* fds, size_t count, int timeoutMs, bool wakeOnResize = true);
inline WaitResult WaitReadable(int fd, int timeoutMs) {
  pollfd entry{fd, POLLIN, 0};
  return WaitFor(&entry, 1, timeoutMs);
}

// Waits for the printer and its command: a whole number of milliseconds
// left before a deadline that moves on whenever something is taken.
class Deadline {
 public:
  explicit Deadline(int timeoutMs) : timeoutMs_(timeoutMs) { Renew(); }
  void Renew();
  bool Passed() const { return Left() == 0; }
  int Left() const;

 private:
  int timeoutMs_;
  long long endsAtMs_ = 0;
};

}  // namespace vigilon
