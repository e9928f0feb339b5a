/*
 * Formats the numbers that FormatNumber's quick cases pass on, and turns number cells into
 * doubles. Single-precision texts are also left in a per-thread table, where FormatNumber looks
 * before it comes here again.
 */
#include "tables/cell.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace vigilon::tables {

namespace detail {

size_t FormatNumberFully(const Cell& cell, char* out) {
  switch (cell.kind) {
    case Cell::Kind::Whole: return static_cast<size_t>(std::to_chars(out, out + kNumberTextMax, cell.whole).ptr - out);
    case Cell::Kind::Single: {
      const size_t length = static_cast<size_t>(std::to_chars(out, out + kNumberTextMax, cell.single).ptr - out);
      // Different values can share a slot, so a new text replaces the one held; the stored bits
      // tell FormatNumber whose text it is.
      SingleText& held = SingleTextOf(std::bit_cast<std::uint32_t>(cell.single));
      if (length <= sizeof held.text) {
        held.bits = std::bit_cast<std::uint32_t>(cell.single);
        held.length = static_cast<std::uint32_t>(length);
        std::memcpy(held.text, out, length);
      }
      return length;
    }
    case Cell::Kind::Double: return static_cast<size_t>(std::to_chars(out, out + kNumberTextMax, cell.real).ptr - out);
    case Cell::Kind::Empty:
    case Cell::Kind::Text:
    case Cell::Kind::Date: break;
  }
  // A cell without a number gives length 0 and leaves the buffer untouched.
  return 0;
}

}  // namespace detail

double SpreadsheetValue(const Cell& cell) {
  switch (cell.kind) {
    case Cell::Kind::Whole: return static_cast<double>(cell.whole);
    case Cell::Kind::Double: return cell.real;
    case Cell::Kind::Single: {
      char text[kNumberTextMax];
      const size_t length = FormatNumber(cell, text);
      // from_chars leaves value alone when it fails, so the plain widening remains as the
      // fallback.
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
