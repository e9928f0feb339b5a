/*
 * Handlers do no more than set flags, and ordinary code acts on them later. WaitFor reports
 * Signalled when a flag is pending or a signal cuts the wait short; ServiceSignals then handles
 * stop, continue and termination, while TakeResize consumes the resize flag. The interrupt flag is
 * never cleared, so every later check still sees the request to end.
 */
#include "host/signals.h"

#include <poll.h>

#include <cerrno>
#include <ctime>

#include "engine/console/console.h"

namespace vigilon {

namespace {

volatile sig_atomic_t interruptFlag = 0;
volatile sig_atomic_t resizeFlag = 0;
volatile sig_atomic_t stopFlag = 0;
volatile sig_atomic_t continueFlag = 0;

void OnInterrupt(int) { interruptFlag = 1; }
void OnResize(int) { resizeFlag = 1; }
void OnStop(int) { stopFlag = 1; }
void OnContinue(int) { continueFlag = 1; }

struct JobControl {
  std::function<void()> beforeStop;
  std::function<void()> afterContinue;
};
JobControl jobControl;

sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT}) sigaddset(&set, signal);
  return set;
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait returns on a signal
  action.sa_handler = handler;
  sigaction(signal, &action, nullptr);
}

bool Pending(bool wakeOnResize) { return interruptFlag || stopFlag || continueFlag || (wakeOnResize && resizeFlag); }

// Stops the process the way the default action of SIGTSTP would, and comes
// back here when it is continued.
void StopHere() {
  // The default action has to be in place and the signal unblocked before raise, or the process
  // would not stop there. Execution resumes after raise once continued, and the handler is then
  // put back for the next Ctrl-Z.
  Handle(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  Handle(SIGTSTP, OnStop);
}

}  // namespace

void EndByClosedPipe() {
  signal(SIGPIPE, SIG_DFL);
  raise(SIGPIPE);
}

void InstallSignalHandlers() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) Handle(signal, OnInterrupt);
  Handle(SIGWINCH, OnResize);
  Handle(SIGTSTP, OnStop);
  Handle(SIGCONT, OnContinue);
  Handle(SIGPIPE, SIG_IGN);  // a printer command that ended is a write failure
  Handle(SIGXFSZ, SIG_IGN);  // a file-size limit is a write failure (EFBIG): disk full
}

bool InterruptRequested() { return interruptFlag != 0; }

bool TakeResize() {
  if (!resizeFlag) return false;
  resizeFlag = 0;
  return true;
}

void OnJobControl(std::function<void()> beforeStop, std::function<void()> afterContinue) {
  jobControl = JobControl{std::move(beforeStop), std::move(afterContinue)};
}

bool ServiceSignals() {
  if (interruptFlag) throw Interrupted{};
  bool continued = false;
  if (stopFlag) {
    stopFlag = 0;
    if (jobControl.beforeStop) jobControl.beforeStop();
    StopHere();
    // Set here as well as by the SIGCONT handler, so that afterContinue follows beforeStop even if
    // raise returned without stopping the process.
    continueFlag = 1;
  }
  if (continueFlag) {
    continueFlag = 0;
    continued = true;
    if (jobControl.afterContinue) jobControl.afterContinue();
  }
  // A termination request may have arrived during the stop or the callbacks.
  if (interruptFlag) throw Interrupted{};
  return continued;
}

WaitResult WaitFor(pollfd* fds, size_t count, int timeoutMs, bool wakeOnResize) {
  sigset_t watched = WatchedSignals();
  sigset_t previous;
  // Signals are blocked before the flags are checked. One that arrives after the check stays
  // pending until ppoll swaps in the previous mask atomically, and then ends the wait instead of
  // being missed.
  sigprocmask(SIG_BLOCK, &watched, &previous);
  if (Pending(wakeOnResize)) {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return WaitResult::Signalled;
  }
  // 1500 ms becomes 1 s and 500000000 ns; a negative timeout is passed as a null pointer, which
  // means no limit.
  timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  int result = ppoll(fds, count, timeoutMs < 0 ? nullptr : &timeout, &previous);
  // Saved because the sigprocmask call that follows may change errno.
  int error = errno;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (result < 0) return error == EINTR ? WaitResult::Signalled : WaitResult::Ready;
  return result == 0 ? WaitResult::TimedOut : WaitResult::Ready;
}

namespace {
long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
}  // namespace

void Deadline::Renew() { endsAtMs_ = NowMs() + timeoutMs_; }

int Deadline::Left() const {
  long long left = endsAtMs_ - NowMs();
  // Clamped at 0, because WaitFor would take a negative number as a wait without limit.
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace vigilon
