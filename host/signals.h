#pragma once
// Signals only set flags here; the program acts on them at its next wait or
// guarded step.

#include <signal.h>

namespace vigilon {

void InstallSignalHandlers();
// SIGINT, SIGTERM or SIGHUP arrived.
bool InterruptRequested();
// SIGWINCH arrived since the last call.
bool TakeResize();
enum class WaitResult { Readable, TimedOut, Signalled };
// Waits for `fd` to be readable (negative timeout: no limit) or for a signal,
// with no race between a signal arriving and the wait starting.
WaitResult WaitReadable(int fd, int timeoutMs);

}  // namespace vigilon
