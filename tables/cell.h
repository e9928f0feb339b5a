#pragma once
// One value of a table row, and the text of a number.

#include <bit>
#include <cstddef>
#include <cstring>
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

namespace detail {

// The texts of the single-precision values formatted last, by their bits:
// a table holds the same few values (interval starts, seconds in hundredths)
// millions of times, and a copy is far cheaper than the shortest-text search.
// What it holds is always std::to_chars's own text for those bits.
struct SingleText {
  std::uint32_t bits = 0;
  std::uint32_t length = 0;  // 0: nothing held
  char text[16];
};
constexpr int kSingleTextBits = 13;
inline thread_local SingleText singleTexts[1 << kSingleTextBits];
inline SingleText& SingleTextOf(std::uint32_t bits) {
  return singleTexts[(bits * 0x9E3779B1u) >> (32 - kSingleTextBits)];
}

// Every number that the quick cases of FormatNumber leave.
size_t FormatNumberFully(const Cell& cell, char* out);

}  // namespace detail

// The shortest text that reads back as the same value in the cell's own
// precision (12.34, not 12.340000152587891), whole values without a point.
// Writes into `out` (kNumberTextMax bytes) and gives the length.
inline size_t FormatNumber(const Cell& cell, char* out) {
  // Positions, counts and slots are small whole numbers: their digits at once.
  if (cell.kind == Cell::Kind::Whole && cell.whole >= 0 && cell.whole < 100000) {
    auto n = static_cast<unsigned>(cell.whole);
    const size_t length = n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : 5;
    for (size_t i = length; i-- > 0; n /= 10) out[i] = static_cast<char>('0' + n % 10);
    return length;
  }
  if (cell.kind == Cell::Kind::Single) {
    const auto bits = std::bit_cast<std::uint32_t>(cell.single);
    const detail::SingleText& held = detail::SingleTextOf(bits);
    if (held.length != 0 && held.bits == bits) {
      std::memcpy(out, held.text, sizeof held.text);
      return held.length;
    }
  }
  return detail::FormatNumberFully(cell, out);
}

// The value a spreadsheet should hold for a number cell: the double nearest
// to its shortest text, so that 12.34 in single precision is 12.34 there too.
double SpreadsheetValue(const Cell& cell);

using Row = std::span<const Cell>;

}  // namespace vigilon::tables
