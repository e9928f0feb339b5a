#include "analysis/tables/cell.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace vigilon::tables {

namespace detail {

namespace {

// The texts of the single-precision values formatted last, by their bits:
// a table may hold the same few values millions of times, and a copy is far
// cheaper than the shortest-text search. What it holds is always
// std::to_chars's own text for those bits.
struct SingleText {
  std::uint32_t bits = 0;
  std::uint32_t length = 0;  // 0: nothing held
  char text[16];
};
constexpr int kSingleTextBits = 13;
thread_local SingleText singleTexts[1 << kSingleTextBits];

SingleText& SingleTextOf(std::uint32_t bits) { return singleTexts[(bits * 0x9E3779B1u) >> (32 - kSingleTextBits)]; }

size_t SingleNumber(float value, char* out) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  SingleText& held = SingleTextOf(bits);
  if (held.length != 0 && held.bits == bits) {
    std::memcpy(out, held.text, held.length);
    return held.length;
  }
  const size_t length = static_cast<size_t>(std::to_chars(out, out + kNumberTextMax, value).ptr - out);
  if (length <= sizeof held.text) {
    held.bits = bits;
    held.length = static_cast<std::uint32_t>(length);
    std::memcpy(held.text, out, length);
  }
  return length;
}

}  // namespace

size_t FormatNumberFully(const Cell& cell, char* out) {
  switch (cell.kind) {
    case Cell::Kind::Whole:
      return static_cast<size_t>(std::to_chars(out, out + kNumberTextMax, cell.whole).ptr - out);
    case Cell::Kind::Single:
      return SingleNumber(cell.single, out);
    case Cell::Kind::Double:
      return static_cast<size_t>(std::to_chars(out, out + kNumberTextMax, cell.real).ptr - out);
    case Cell::Kind::Hundredths:
      return HundredthsCountText(cell.whole, out);
    case Cell::Kind::Empty:
    case Cell::Kind::Text:
    case Cell::Kind::Date:
    case Cell::Kind::Decimal:
      break;
  }
  return 0;
}

}  // namespace detail

double SpreadsheetValue(const Cell& cell) {
  switch (cell.kind) {
    case Cell::Kind::Whole:
      return static_cast<double>(cell.whole);
    case Cell::Kind::Double:
      return cell.real;
    case Cell::Kind::Single: {
      char text[kNumberTextMax];
      const size_t length = FormatNumber(cell, text);
      double value = cell.single;
      std::from_chars(text, text + length, value);
      return value;
    }
    case Cell::Kind::Hundredths: {
      // Exact in a double below 2^53, and the division rounds correctly.
      if (cell.whole > -(std::int64_t{1} << 53) && cell.whole < (std::int64_t{1} << 53))
        return static_cast<double>(cell.whole) / 100.0;
      char text[kNumberTextMax];
      const size_t length = FormatNumber(cell, text);
      double value = 0;
      std::from_chars(text, text + length, value);
      return value;
    }
    case Cell::Kind::Decimal: {
      double value = 0;
      std::from_chars(cell.text.data(), cell.text.data() + cell.text.size(), value);
      return value;
    }
    case Cell::Kind::Empty:
    case Cell::Kind::Text:
    case Cell::Kind::Date:
      break;
  }
  return 0;
}

}  // namespace vigilon::tables
