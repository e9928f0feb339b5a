#pragma once
// What a descriptor's terminal says of itself: whether it is a terminal,
// and the size it gives.

#include <optional>

namespace vigilon {

// Whether the descriptor is a terminal.
bool IsTerminal(int fd);

struct TerminalSize {
  unsigned columns = 0;
  unsigned rows = 0;
};

// The size the terminal behind `fd` gives (0 where it gives none); none
// when `fd` is no terminal or will not say.
std::optional<TerminalSize> TerminalSizeOf(int fd);

}  // namespace vigilon
