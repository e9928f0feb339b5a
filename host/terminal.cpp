/*
 * Asks the system about a descriptor's terminal; a failed size request gives nullopt, while zero
 * sizes pass through.
 */
#include "host/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace vigilon {

bool IsTerminal(int fd) { return isatty(fd) == 1; }

std::optional<TerminalSize> TerminalSizeOf(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return TerminalSize{size.ws_col, size.ws_row};
}

}  // namespace vigilon
