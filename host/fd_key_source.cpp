#include "host/fd_key_source.h"

#include <unistd.h>

#include <cerrno>

#include "host/signals.h"

namespace vigilon {

namespace {
// How long a lone ESC waits for the rest of an escape sequence.
constexpr int kEscapeWaitMs = 30;
}  // namespace

size_t FdKeySource::ReadAvailable(int timeoutMs) {
  if (ended_) return 0;
  if (WaitReadable(fd_, timeoutMs) != WaitResult::Ready) return 0;
  char buffer[256];
  ssize_t got = read(fd_, buffer, sizeof buffer);
  if (got > 0) {
    decoder_.Feed(std::string_view(buffer, static_cast<size_t>(got)));
    return static_cast<size_t>(got);
  }
  if (got == 0 || (errno != EINTR && errno != EAGAIN)) ended_ = true;
  return 0;
}

std::optional<Key> FdKeySource::Poll() {
  CheckInterrupt();
  if (paused_) {
    ReadAvailable(0);
    while (std::optional<DecodedKey> dropped = decoder_.Next(false))
      if (dropped->kind == DecodedKey::Kind::Interrupt) throw Interrupted{};
    return std::nullopt;
  }
  std::optional<DecodedKey> decoded = decoder_.Next(!ended_);
  if (!decoded) {
    ReadAvailable(0);
    decoded = decoder_.Next(!ended_);
  }
  if (!decoded && decoder_.HasBytes()) {
    // Bytes that may start an escape sequence: wait a moment for the rest.
    if (mode_ == Mode::Terminal) ReadAvailable(kEscapeWaitMs);
    decoded = decoder_.Next(mode_ == Mode::Script && !ended_);
  }
  if (!decoded) return std::nullopt;
  if (decoded->kind == DecodedKey::Kind::Interrupt) throw Interrupted{};
  return decoded->key;
}

void FdKeySource::AwaitInput() {
  if (ended_ && !decoder_.HasBytes()) {
    // A terminal that went away ends the program like a hangup.
    if (mode_ == Mode::Terminal) throw Interrupted{};
    throw KeysExhausted{};
  }
  if (WaitReadable(fd_, -1) == WaitResult::Signalled) CheckInterrupt();
}

void FdKeySource::CheckInterrupt() {
  ServiceSignals();
  if (TakeResize() && onResize_) onResize_();
}

}  // namespace vigilon
