#pragma once
// One value of a table row, and the text of a number.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace vigilon::tables {

// A cell: nothing, a whole number, a single- or double-precision real, a
// UTF-8 text, a calendar date as ISO 8601 text, a whole number of hundredths
// (`whole` holds the count) or an exact decimal given as its text (texts are
// views that live as long as the row is being written). A real that is not
// a finite number (NaN, an infinity) is no value: its cell is empty, so that
// no table, text or sheet ever holds "nan" or "inf", which readers take for
// a text or cannot read at all.
struct Cell {
  enum class Kind : std::uint8_t { Empty, Whole, Single, Double, Text, Date, Hundredths, Decimal };
  Kind kind = Kind::Empty;
  std::int64_t whole = 0;
  float single = 0;
  double real = 0;
  std::string_view text;

  static Cell Of(std::int64_t value) { return Cell{Kind::Whole, value, 0, 0, {}}; }
  static Cell Of(float value) { return std::isfinite(value) ? Cell{Kind::Single, 0, value, 0, {}} : None(); }
  static Cell Of(double value) { return std::isfinite(value) ? Cell{Kind::Double, 0, 0, value, {}} : None(); }
  static Cell Of(std::string_view value) { return Cell{Kind::Text, 0, 0, 0, value}; }
  static Cell DateOf(std::string_view iso) { return Cell{Kind::Date, 0, 0, 0, iso}; }
  static Cell HundredthsOf(std::int64_t count) { return Cell{Kind::Hundredths, count, 0, 0, {}}; }
  // `text` is a plain decimal ("-12.3456"), written as it is.
  static Cell DecimalOf(std::string_view text) { return Cell{Kind::Decimal, 0, 0, 0, text}; }
  static Cell None() { return Cell{}; }

  bool IsNumber() const {
    return kind == Kind::Whole || kind == Kind::Single || kind == Kind::Double || kind == Kind::Hundredths ||
           kind == Kind::Decimal;
  }
  // Whether the cell's value is its text (a view), not a number held in it.
  bool HoldsText() const { return kind == Kind::Text || kind == Kind::Date || kind == Kind::Decimal; }
};

// Longest text FormatNumber writes (a Decimal cell's text is written as it
// is, and may be longer).
constexpr size_t kNumberTextMax = 32;

namespace detail {

// "00" to "99", two bytes each.
inline constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();
inline void PutPair(char* out, unsigned n) { std::memcpy(out, kDigitPairs.data() + 2 * n, 2); }

// The digits of n (below 100000) at `out`; gives their count.
inline size_t SmallWholeText(unsigned n, char* out) {
  if (n < 10) {
    out[0] = static_cast<char>('0' + n);
    return 1;
  }
  if (n < 100) {
    PutPair(out, n);
    return 2;
  }
  size_t length = 0;
  if (n >= 10000) {
    out[length++] = static_cast<char>('0' + n / 10000);
    n %= 10000;
    PutPair(out + length, n / 100);
    length += 2;
  } else if (n >= 1000) {
    PutPair(out, n / 100);
    length = 2;
  } else {
    out[length++] = static_cast<char>('0' + n / 100);
  }
  PutPair(out + length, n % 100);
  return length + 2;
}

// A single-precision value below 2^16 in size that is the nearest to a
// whole number of hundredths (the seconds of data files, interval starts):
// that number's text, written at once; 0 for any other value. Floats there
// lie closer than 1/256, so no other decimal of at most two places, and none
// of fewer digits, reads back as the value; and the plain form is never
// longer than the exponent form.
inline size_t HundredthsText(float value, char* out) {
  const double scaled = static_cast<double>(value) * 100.0;  // exact
  if (!(std::fabs(scaled) < 6553600.0)) return 0;
  const auto n = static_cast<std::int32_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
  // The float nearest to n / 100: n is exact in single precision, and the
  // division rounds correctly.
  if (static_cast<float>(n) / 100.0f != value) return 0;
  char* to = out;
  if (std::signbit(value)) *to++ = '-';
  const unsigned hundredths = static_cast<unsigned>(n < 0 ? -n : n);
  to += SmallWholeText(hundredths / 100, to);
  if (const unsigned part = hundredths % 100; part != 0) {
    *to = '.';
    PutPair(to + 1, part);
    to += part % 10 != 0 ? 3 : 2;
  }
  return static_cast<size_t>(to - out);
}

// A count of hundredths as the shortest decimal: 1569 as "15.69", 49000
// as "490", -5 as "-0.05".
inline size_t HundredthsCountText(std::int64_t count, char* out) {
  char* to = out;
  if (count < 0) *to++ = '-';
  const std::uint64_t magnitude = count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  const std::uint64_t whole = magnitude / 100;
  if (whole < 100000) {
    to += SmallWholeText(static_cast<unsigned>(whole), to);
  } else {
    char digits[24];
    size_t length = 0;
    for (std::uint64_t rest = whole; rest != 0; rest /= 10) digits[length++] = static_cast<char>('0' + rest % 10);
    while (length > 0) *to++ = digits[--length];
  }
  if (const unsigned part = static_cast<unsigned>(magnitude % 100); part != 0) {
    *to = '.';
    PutPair(to + 1, part);
    to += part % 10 != 0 ? 3 : 2;
  }
  return static_cast<size_t>(to - out);
}

// Every number that the quick cases of FormatNumber leave.
size_t FormatNumberFully(const Cell& cell, char* out);

}  // namespace detail

// The shortest text that reads back as the same value in the cell's own
// precision (12.34, not 12.340000152587891), whole values without a point;
// hundredths as their shortest decimal. Writes into `out` (kNumberTextMax
// bytes) and gives the length; a Decimal cell is its text, written by the
// caller (0 here).
inline size_t FormatNumber(const Cell& cell, char* out) {
  // Positions, counts and slots are small whole numbers: their digits at once.
  if (cell.kind == Cell::Kind::Whole && cell.whole >= 0 && cell.whole < 100000)
    return detail::SmallWholeText(static_cast<unsigned>(cell.whole), out);
  if (cell.kind == Cell::Kind::Hundredths) return detail::HundredthsCountText(cell.whole, out);
  if (cell.kind == Cell::Kind::Single)
    if (const size_t length = detail::HundredthsText(cell.single, out); length != 0) return length;
  return detail::FormatNumberFully(cell, out);
}

// The value a spreadsheet should hold for a number cell: the double nearest
// to its text, so that 12.34 in single precision is 12.34 there too, and an
// exact decimal the double nearest to it.
double SpreadsheetValue(const Cell& cell);

using Row = std::span<const Cell>;

}  // namespace vigilon::tables
