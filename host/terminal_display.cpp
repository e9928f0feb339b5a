#include "host/terminal_display.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <ctime>

#include "host/signals.h"
#include "host/terminal.h"
#include "engine/text/charset.h"

namespace vigilon {

namespace {

constexpr auto kWorkRefresh = std::chrono::milliseconds(40);

// The monotonic clock at the resolution of the system tick: cheap enough to
// read at every step of long work, fine enough for the refresh above.
std::chrono::steady_clock::time_point CoarseNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::chrono::steady_clock::time_point(std::chrono::seconds(now.tv_sec) +
                                               std::chrono::nanoseconds(now.tv_nsec));
}

// PC colour numbers to ANSI colour numbers (the red and blue bits swap).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string MoveTo(int row, int column) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H"; }

// Terminal types that show ANSI colours, by the start of their name.
constexpr std::string_view kColourTerminals[] = {
    "xterm",     "screen", "tmux",   "rxvt",   "linux",   "konsole",     "gnome",       "vte",
    "alacritty", "kitty",  "foot",   "st-",    "putty",   "cygwin",      "ansi",        "wezterm",
    "iterm",     "eterm",  "mlterm", "mintty", "contour", "ms-terminal", "terminology", "termite"};

}  // namespace

TerminalStyle ChooseTerminalStyle(bool noColour, const std::string& terminalType) {
  if (noColour) return TerminalStyle::Attributes;
  if (terminalType == "st" || terminalType.find("color") != std::string::npos ||
      terminalType.find("colour") != std::string::npos)
    return TerminalStyle::Colour;
  for (std::string_view known : kColourTerminals)
    if (terminalType.starts_with(known)) return TerminalStyle::Colour;
  return TerminalStyle::Attributes;
}

std::string TerminalDisplay::Sgr(Colours colours) const {
  int foreground = colours.foreground & 15;
  bool blink = colours.foreground & 16;
  std::string sgr = "\x1b[0";
  if (style_ == TerminalStyle::Attributes) {
    // Bright text is bold, a light background is reverse video.
    if (foreground >= 8) sgr += ";1";
    if (blink) sgr += ";5";
    if ((colours.background & 7) != 0) sgr += ";7";
    return sgr + "m";
  }
  int ansiForeground = foreground < 8 ? 30 + kAnsiColour[foreground] : 90 + kAnsiColour[foreground - 8];
  if (blink) sgr += ";5";
  sgr += ";" + std::to_string(ansiForeground) + ";" + std::to_string(40 + kAnsiColour[colours.background & 7]) + "m";
  return sgr;
}

TerminalDisplay::~TerminalDisplay() {
  Restore();
  if (ownedFd_ >= 0) close(ownedFd_);
}

bool TerminalDisplay::UseControllingTerminal() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  if (ownedFd_ >= 0) close(ownedFd_);
  ownedFd_ = outputFd_ = fd;
  return true;
}

std::optional<std::string> TerminalDisplay::CheckSize(int outputFd) {
  const std::optional<TerminalSize> size = TerminalSizeOf(outputFd);
  if (!size) return std::nullopt;  // size unknown: trust it
  if (size->columns < static_cast<unsigned>(kMinColumns) || size->rows < static_cast<unsigned>(kMinRows)) {
    return "the terminal is " + std::to_string(size->columns) + "x" + std::to_string(size->rows) +
           "; vigilon-support needs at least " + std::to_string(kMinColumns) + "x" + std::to_string(kMinRows);
  }
  return std::nullopt;
}

bool TerminalDisplay::Enter() {
  if (tcgetattr(inputFd_, &saved_) != 0) return false;
  termios raw = saved_;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  // ISIG stays: Ctrl-C, Ctrl-\ and Ctrl-Z are signals, noticed at once even
  // while the program works or waits for the printer.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(inputFd_, TCSAFLUSH, &raw) != 0) return false;
  rawModes_ = raw;
  raw_ = true;
  return true;
}

void TerminalDisplay::Suspend() {
  if (!raw_) return;
  Restore();
  suspended_ = true;
}

void TerminalDisplay::Resume() {
  if (!raw_ && !suspended_) return;
  // The shell may have changed the modes while the program was stopped.
  tcsetattr(inputFd_, TCSAFLUSH, &rawModes_);
  raw_ = true;
  suspended_ = false;
  frontValid_ = false;
}

void TerminalDisplay::Restore() {
  if (!raw_) return;
  raw_ = false;
  std::string frame = "\x1b[0m";
  if (tooSmall_) {
    frame += "\r\n";
  } else {
    // Leave the final screen in place, the cursor below the last text. The
    // empty rows from there down are erased in the terminal's own colours,
    // so that what the shell writes next is not on the screen's black.
    int eraseFrom = lastRow_;
    const Cell empty{};
    for (int row = Screen::kRows; row >= lastRow_ && frontValid_; --row) {
      bool blank = true;
      for (int column = 1; column <= Screen::kColumns && blank; ++column)
        blank = front_[static_cast<size_t>((row - 1) * Screen::kColumns + column - 1)] == empty;
      if (!blank) {
        eraseFrom = row + 1;
        break;
      }
    }
    if (eraseFrom <= terminalRows_) frame += MoveTo(eraseFrom, 1) + "\x1b[J";
    frame += MoveTo(lastRow_, 1);
  }
  Send(frame + "\x1b[?25h");
  tcsetattr(inputFd_, TCSAFLUSH, &saved_);
}

bool TerminalDisplay::Resized(const Screen& screen) {
  frontValid_ = false;
  if (auto problem = CheckSize()) {
    tooSmall_ = true;
    Send("\x1b[0m\x1b[H\x1b[2J" + *problem + "\r\nMake the terminal larger to go on, or press Ctrl-C to quit.");
    return false;
  }
  tooSmall_ = false;
  Present(screen, true);
  return true;
}

void TerminalDisplay::Send(const std::string& frame) {
  size_t sent = 0;
  while (sent < frame.size() && !lost_) {
    ssize_t put = write(outputFd_, frame.data() + sent, frame.size() - sent);
    if (put > 0) {
      sent += static_cast<size_t>(put);
    } else if (put < 0 && errno == EINTR && InterruptRequested()) {
      lost_ = true;  // a terminal that takes nothing must not hold up the end
    } else if (put < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    } else {
      lost_ = true;  // a hangup follows; the program ends there
    }
  }
}

void TerminalDisplay::Present(const Screen& screen, bool showCursor) {
  if (tooSmall_) return;  // the message stays until the terminal fits again
  if (!frontValid_) {
    if (const std::optional<TerminalSize> size = TerminalSizeOf(outputFd_); size && size->rows > 0)
      terminalRows_ = static_cast<int>(size->rows);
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
  lastPresent_ = CoarseNow();
}

void TerminalDisplay::BeforeWait(const Screen& screen, WaitKind kind) {
  Present(screen, true);
  // At the end the shell's prompt goes below the last text of the screen.
  if (kind == WaitKind::End)
    lastRow_ = std::min(screen.CursorRow() + (screen.CursorColumn() > 1 ? 1 : 0), terminalRows_);
}

void TerminalDisplay::Refresh(const Screen& screen) {
  if (screen.Version() != presentedVersion_) Present(screen, false);
}

void TerminalDisplay::DuringWork(const Screen& screen) {
  if (screen.Version() == presentedVersion_) return;
  if (CoarseNow() - lastPresent_ < kWorkRefresh) return;
  Present(screen, false);
}

}  // namespace vigilon

namespace vigilon {

void TerminalDisplay::WhileWaiting(const Screen& screen) {
  if (screen.Version() != presentedVersion_) Present(screen, true);
}

}  // namespace vigilon
