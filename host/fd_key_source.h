#pragma once
// Keys read from a file descriptor: the terminal in raw mode, or the key
// script of a headless run (a file or standard input).

#include <functional>

#include "engine/console/console.h"
#include "engine/console/key_decoder.h"

namespace vigilon {

class FdKeySource : public KeySource {
 public:
  enum class Mode { Terminal, Script };
  FdKeySource(int fd, Mode mode) : fd_(fd), mode_(mode) {}

  // Called when the terminal's size has changed, at a wait or during work.
  void OnResize(std::function<void()> handler) { onResize_ = std::move(handler); }
  // While paused (the screen cannot be seen), typed keys are thrown away;
  // Ctrl-C still ends the program.
  void Pause(bool paused) { paused_ = paused; }

  std::optional<Key> Poll() override;
  void AwaitInput() override;
  void CheckInterrupt() override;

 private:
  // Reads what is there now (or within `timeoutMs`); returns the bytes read.
  size_t ReadAvailable(int timeoutMs);

  int fd_;
  Mode mode_;
  KeyDecoder decoder_;
  bool ended_ = false;
  bool paused_ = false;
  std::function<void()> onResize_;
};

}  // namespace vigilon
