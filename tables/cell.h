#pragma once
// One value of a table row, and the text of a number.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vigilon::tables {

// A cell: nothing, a whole number, a single- or double-precision real, a
// UTF-8 text or a calendar date as ISO 8601 text (texts are views that live
// as long as the row is being written).
struct Cell {
  enum class Kind : std::uint8_t { Empty, Whole, Single, Double, Text, Date };
  Kind kind = Kind::Empty;
  std::int64_t whole = 0;
  float single = 0;
  double real = 0;
  std::string_view text;

  static Cell Of(std::int64_t value) { return Cell{Kind::Whole, value, 0, 0, {}}; }
  static Cell Of(float value) { return Cell{Kind::Single, 0, value, 0, {}}; }
  static Cell Of(double value) { return Cell{Kind::Double, 0, 0, value, {}}; }
  static Cell Of(std::string_view value) { return Cell{Kind::Text, 0, 0, 0, value}; }
  static Cell DateOf(std::string_view iso) { return Cell{Kind::Date, 0, 0, 0, iso}; }
  static Cell None() { return Cell{}; }

  bool IsNumber() const { return kind == Kind::Whole || kind == Kind::Single || kind == Kind::Double; }
};

// Longest text FormatNumber writes.
constexpr size_t kNumberTextMax = 32;

// The shortest text that reads back as the same value in the cell's own
// precision (12.34, not 12.340000152587891), whole values without a point.
// Writes into `out` (kNumberTextMax bytes) and gives the length.
size_t FormatNumber(const Cell& cell, char* out);

// The value a spreadsheet should hold for a number cell: the double nearest
// to its shortest text, so that 12.34 in single precision is 12.34 there too.
double SpreadsheetValue(const Cell& cell);

using Row = std::span<const Cell>;

}  // namespace vigilon::tables
