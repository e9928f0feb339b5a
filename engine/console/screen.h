#pragma once
// The 80 x 25 text screen: cells with PC characters and colours, a cursor,
// scrolling within rows 1 to 24. Row 25 is never written.

#include <array>
#include <cstdint>

#include "engine/text/text_destination.h"

namespace vigilon {

struct Colours {
  std::uint8_t foreground = 7;  // 0-15, plus 16 for blinking
  std::uint8_t background = 0;  // 0-7
  bool operator==(const Colours&) const = default;
};

namespace Colour {
constexpr Colours White{7, 0};
constexpr Colours BrightWhite{15, 0};
constexpr Colours BlackOnWhite{0, 7};
constexpr Colours Blinking{31, 0};
}  // namespace Colour

struct Cell {
  std::uint8_t character = ' ';  // a byte of the PC character set
  Colours colours;
  bool operator==(const Cell&) const = default;
};

class Screen : public TextDestination {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kScrollRows = 24;

  Screen();

  void Clear();
  void SetColour(Colours colours) { colours_ = colours; }
  Colours CurrentColours() const { return colours_; }

  const Cell& At(int row, int column) const { return cells_[Index(row, column)]; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  // Counts every scroll, so that line entry can follow its answer up the screen.
  std::uint64_t Scrolls() const { return scrolls_; }

  // Places the cursor directly; only line entry does this, to edit its answer.
  void MoveCursor(int row, int column);
  // Writes one character at the cursor without the fit rule (echo of typing).
  void Echo(unsigned char c) { PutChar(c); }

  int LinePosition() const override { return column_ - 1; }

  // Bumped on every change, so that a display can tell when to redraw.
  std::uint64_t Version() const { return version_; }

 protected:
  void PutChar(unsigned char c) override;
  void PutLineEnd() override;

 private:
  static size_t Index(int row, int column) { return static_cast<size_t>((row - 1) * kColumns + (column - 1)); }
  void NextRow();
  Cell BlankCell() const;

  std::array<Cell, kColumns * kRows> cells_;
  int row_ = 1;
  int column_ = 1;
  // Set when a character in column 80 moved the cursor to the next row: a
  // line end right after it does not move again.
  bool justWrapped_ = false;
  Colours colours_ = Colour::White;
  std::uint64_t scrolls_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace vigilon
