#include "tables/cell.h"

#include <charconv>

namespace vigilon::tables {

size_t FormatNumber(const Cell& cell, char* out) {
  std::to_chars_result result{out, {}};
  switch (cell.kind) {
    case Cell::Kind::Whole: result = std::to_chars(out, out + kNumberTextMax, cell.whole); break;
    case Cell::Kind::Single: result = std::to_chars(out, out + kNumberTextMax, cell.single); break;
    case Cell::Kind::Double: result = std::to_chars(out, out + kNumberTextMax, cell.real); break;
    case Cell::Kind::Empty:
    case Cell::Kind::Text:
    case Cell::Kind::Date: break;
  }
  return static_cast<size_t>(result.ptr - out);
}

double SpreadsheetValue(const Cell& cell) {
  switch (cell.kind) {
    case Cell::Kind::Whole: return static_cast<double>(cell.whole);
    case Cell::Kind::Double: return cell.real;
    case Cell::Kind::Single: {
      char text[kNumberTextMax];
      const size_t length = FormatNumber(cell, text);
      double value = cell.single;
      std::from_chars(text, text + length, value);
      return value;
    }
    case Cell::Kind::Empty:
    case Cell::Kind::Text:
    case Cell::Kind::Date: break;
  }
  return 0;
}

}  // namespace vigilon::tables
