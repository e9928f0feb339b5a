#include "host/signals.h"

#include <poll.h>

#include <cerrno>
#include <ctime>

namespace vigilon {

namespace {

volatile sig_atomic_t interruptFlag = 0;
volatile sig_atomic_t resizeFlag = 0;

void OnInterrupt(int) { interruptFlag = 1; }
void OnResize(int) { resizeFlag = 1; }

sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGWINCH);
  return set;
}

}  // namespace

void InstallSignalHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait returns on a signal
  action.sa_handler = OnInterrupt;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  action.sa_handler = OnResize;
  sigaction(SIGWINCH, &action, nullptr);
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);  // a printer command that ended is a write failure
}

bool InterruptRequested() { return interruptFlag != 0; }

bool TakeResize() {
  if (!resizeFlag) return false;
  resizeFlag = 0;
  return true;
}

WaitResult WaitReadable(int fd, int timeoutMs) {
  sigset_t watched = WatchedSignals();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &watched, &previous);
  if (interruptFlag || resizeFlag) {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return WaitResult::Signalled;
  }
  pollfd entry{fd, POLLIN, 0};
  timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  int result = ppoll(&entry, 1, timeoutMs < 0 ? nullptr : &timeout, &previous);
  int error = errno;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (result < 0) return error == EINTR ? WaitResult::Signalled : WaitResult::Readable;
  return result == 0 ? WaitResult::TimedOut : WaitResult::Readable;
}

}  // namespace vigilon
