/*
 * Keeps the screen as one array of cells and writes at a cursor that wraps after column 80 and
 * scrolls at row 24. Writes, clears and cursor moves raise the version; only scrolls raise the
 * scroll count.
 */
#include "engine/console/screen.h"

#include <algorithm>

namespace vigilon {

Screen::Screen() : TextDestination(kColumns) { cells_.fill(Cell{}); }

// A cleared or scrolled-in cell: a blank in the current background colour.
Cell Screen::BlankCell() const { return Cell{' ', Colours{7, colours_.background}}; }

void Screen::Clear() {
  for (int row = 1; row <= kRows; ++row)
    for (int column = 1; column <= kColumns; ++column) cells_[Index(row, column)] = BlankCell();
  row_ = 1;
  column_ = 1;
  justWrapped_ = false;
  ++version_;
}

void Screen::MoveCursor(int row, int column) {
  row_ = std::clamp(row, 1, kScrollRows);
  column_ = std::clamp(column, 1, kColumns);
  justWrapped_ = false;
  ++version_;
}

void Screen::NextRow() {
  column_ = 1;
  if (row_ < kScrollRows) {
    ++row_;
  } else {
    // Rows 2 to 24 move up and the cursor stays on row 24, now blank.
    std::move(cells_.begin() + Index(2, 1), cells_.begin() + Index(kScrollRows + 1, 1), cells_.begin() + Index(1, 1));
    std::fill(cells_.begin() + Index(kScrollRows, 1), cells_.begin() + Index(kScrollRows + 1, 1), BlankCell());
    ++scrolls_;
  }
  ++version_;
}

void Screen::PutChar(unsigned char c) {
  cells_[Index(row_, column_)] = Cell{c, colours_};
  ++version_;
  if (column_ < kColumns) {
    ++column_;
    justWrapped_ = false;
  } else {
    NextRow();
    justWrapped_ = true;
  }
}

void Screen::PutLineEnd() {
  // After a character in column 80 the cursor is already on the next row, so one line end is
  // swallowed; a second one moves.
  if (justWrapped_) {
    justWrapped_ = false;
    return;
  }
  NextRow();
}

}  // namespace vigilon
