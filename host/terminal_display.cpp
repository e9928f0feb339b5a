#include "host/terminal_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "console/charset.h"

namespace vigilon {

namespace {

constexpr auto kWorkRefresh = std::chrono::milliseconds(40);

// PC colour numbers to ANSI colour numbers (the red and blue bits swap).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Sgr(Colours colours) {
  int foreground = colours.foreground & 15;
  bool blink = colours.foreground & 16;
  int ansiForeground = foreground < 8 ? 30 + kAnsiColour[foreground] : 90 + kAnsiColour[foreground - 8];
  std::string sgr = "\x1b[0;";
  if (blink) sgr += "5;";
  sgr += std::to_string(ansiForeground) + ";" + std::to_string(40 + kAnsiColour[colours.background & 7]) + "m";
  return sgr;
}

std::string MoveTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

std::optional<std::string> TerminalDisplay::CheckSize(int outputFd) {
  winsize size{};
  if (ioctl(outputFd, TIOCGWINSZ, &size) != 0) return std::nullopt;  // size unknown: trust it
  if (size.ws_col < kMinColumns || size.ws_row < kMinRows) {
    return "the terminal is " + std::to_string(size.ws_col) + "x" + std::to_string(size.ws_row) +
           "; vigilon-support needs at least " + std::to_string(kMinColumns) + "x" +
           std::to_string(kMinRows);
  }
  return std::nullopt;
}

bool TerminalDisplay::Enter() {
  if (tcgetattr(inputFd_, &saved_) != 0) return false;
  termios raw = saved_;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  // Ctrl-C arrives as a byte and is decoded as a key like any other.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(inputFd_, TCSAFLUSH, &raw) != 0) return false;
  raw_ = true;
  return true;
}

void TerminalDisplay::Restore() {
  if (!raw_) return;
  raw_ = false;
  // Leave the final screen in place, the cursor below the last text.
  Send("\x1b[0m" + MoveTo(lastRow_, 1) + "\x1b[?25h");
  tcsetattr(inputFd_, TCSAFLUSH, &saved_);
}

void TerminalDisplay::Send(const std::string& frame) {
  size_t sent = 0;
  while (sent < frame.size() && !lost_) {
    ssize_t put = write(outputFd_, frame.data() + sent, frame.size() - sent);
    if (put > 0) {
      sent += static_cast<size_t>(put);
    } else if (put < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    } else {
      lost_ = true;  // a hangup follows; the program ends there
    }
  }
}

void TerminalDisplay::Present(const Screen& screen, bool showCursor) {
  if (!frontValid_) {
    winsize size{};
    if (ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) terminalRows_ = size.ws_row;
  }
  std::string frame = "\x1b[?25l";
  if (!frontValid_) frame += "\x1b[0m\x1b[H\x1b[2J";
  int atRow = -1, atColumn = -1;
  std::optional<Colours> colours;
  const int rows = std::min(terminalRows_, Screen::kRows);
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      Cell& shown = front_[static_cast<size_t>((row - 1) * Screen::kColumns + column - 1)];
      if (frontValid_ && shown == cell) continue;
      if (atRow != row || atColumn != column) frame += MoveTo(row, column);
      if (!colours || !(*colours == cell.colours)) {
        frame += Sgr(cell.colours);
        colours = cell.colours;
      }
      char utf8[4];
      char* end = utf8;
      AppendUtf8(PcToUnicode(cell.character), end);
      frame.append(utf8, end);
      shown = cell;
      atRow = row;
      atColumn = column + 1;
    }
  }
  frontValid_ = true;
  lastRow_ = screen.CursorRow();
  frame += MoveTo(screen.CursorRow(), screen.CursorColumn());
  if (showCursor) frame += "\x1b[?25h";
  Send(frame);
  presentedVersion_ = screen.Version();
  lastPresent_ = std::chrono::steady_clock::now();
}

void TerminalDisplay::BeforeWait(const Screen& screen, WaitKind kind) {
  Present(screen, true);
  // At the end the shell's prompt goes below the last text of the screen.
  if (kind == WaitKind::End)
    lastRow_ = std::min(screen.CursorRow() + (screen.CursorColumn() > 1 ? 1 : 0), terminalRows_);
}

void TerminalDisplay::DuringWork(const Screen& screen) {
  if (screen.Version() == presentedVersion_) return;
  auto now = std::chrono::steady_clock::now();
  if (now - lastPresent_ < kWorkRefresh) return;
  Present(screen, false);
}

}  // namespace vigilon

namespace vigilon {

void TerminalDisplay::WhileWaiting(const Screen& screen) {
  if (screen.Version() != presentedVersion_) Present(screen, true);
}

}  // namespace vigilon
