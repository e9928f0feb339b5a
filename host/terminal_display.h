#pragma once
// The screen model drawn on a real terminal: raw mode, ECMA-48 sequences,
// only changed cells sent, each frame in one buffer and one write. Colours,
// or for terminals that should not get them, the same distinctions as bold,
// reverse video and blinking.

#include <termios.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "engine/console/console.h"

namespace vigilon {

enum class TerminalStyle { Colour, Attributes };

// Colour for a terminal known to show ANSI colours; attributes only when the
// user asked for no colour (NO_COLOR, --no-color), for TERM=dumb and for any
// terminal type not known.
TerminalStyle ChooseTerminalStyle(bool noColour, const std::string& terminalType);

class TerminalDisplay : public ConsoleObserver {
 public:
  static constexpr int kMinColumns = 80;
  static constexpr int kMinRows = 24;

  TerminalDisplay(int inputFd, int outputFd, TerminalStyle style)
      : inputFd_(inputFd), outputFd_(outputFd), style_(style) {}
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  // Draws on the controlling terminal (/dev/tty) instead of the output given:
  // for a run whose standard output goes elsewhere. False when it cannot.
  bool UseControllingTerminal();

  // A message when the terminal is too small for the screen, else nothing.
  static std::optional<std::string> CheckSize(int outputFd);
  std::optional<std::string> CheckSize() const { return CheckSize(outputFd_); }

  // Switches the terminal to raw mode. False when it cannot.
  bool Enter();
  // Puts the terminal back as it was; safe to call more than once.
  void Restore();
  // Gives the terminal back before the program stops (Ctrl-Z), and takes it
  // again when the program continues; the next frame draws every cell.
  void Suspend();
  void Resume();
  // Draws what changed now, before a step that may block (a printer write).
  void Refresh(const Screen& screen);

  void BeforeWait(const Screen& screen, WaitKind kind) override;
  void DuringWork(const Screen& screen) override;
  void WhileWaiting(const Screen& screen) override;
  // The terminal's size changed. While it is too small, a message stands in
  // for the screen; once it fits again the whole screen is drawn. True when
  // it fits.
  bool Resized(const Screen& screen);

 private:
  void Present(const Screen& screen, bool showCursor);
  void Send(const std::string& frame);

  std::string Sgr(Colours colours) const;

  int inputFd_;
  int outputFd_;
  int ownedFd_ = -1;  // the controlling terminal, when this display opened it
  TerminalStyle style_;
  bool tooSmall_ = false;
  termios saved_{};
  termios rawModes_{};
  bool raw_ = false;
  bool suspended_ = false;
  bool lost_ = false;  // the terminal no longer takes output
  std::array<Cell, Screen::kColumns * Screen::kRows> front_{};
  bool frontValid_ = false;
  int terminalRows_ = Screen::kRows;
  std::uint64_t presentedVersion_ = ~0ull;
  std::chrono::steady_clock::time_point lastPresent_{};
  int lastRow_ = 1;
};

}  // namespace vigilon
