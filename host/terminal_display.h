#pragma once
// The screen model drawn on a real terminal: raw mode, ECMA-48 sequences,
// only changed cells sent, each frame in one buffer and one write.

#include <termios.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "console/console.h"

namespace vigilon {

class TerminalDisplay : public ConsoleObserver {
 public:
  static constexpr int kMinColumns = 80;
  static constexpr int kMinRows = 24;

  TerminalDisplay(int inputFd, int outputFd) : inputFd_(inputFd), outputFd_(outputFd) {}
  ~TerminalDisplay() override { Restore(); }

  // A message when the terminal is too small for the screen, else nothing.
  static std::optional<std::string> CheckSize(int outputFd);

  // Switches the terminal to raw mode. False when it cannot.
  bool Enter();
  // Puts the terminal back as it was; safe to call more than once.
  void Restore();

  void BeforeWait(const Screen& screen, WaitKind kind) override;
  void DuringWork(const Screen& screen) override;
  void WhileWaiting(const Screen& screen) override;
  // The next frame draws every cell (after a resize).
  void Invalidate() { frontValid_ = false; }

 private:
  void Present(const Screen& screen, bool showCursor);
  void Send(const std::string& frame);

  int inputFd_;
  int outputFd_;
  termios saved_{};
  bool raw_ = false;
  bool lost_ = false;  // the terminal no longer takes output
  std::array<Cell, Screen::kColumns * Screen::kRows> front_{};
  bool frontValid_ = false;
  int terminalRows_ = Screen::kRows;
  std::uint64_t presentedVersion_ = ~0ull;
  std::chrono::steady_clock::time_point lastPresent_{};
  int lastRow_ = 1;
};

}  // namespace vigilon
