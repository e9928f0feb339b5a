#include "engine/numbers/numbers.h"

#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/error_codes/basic_error.h"
#include "engine/numbers/exact_numbers.h"

namespace vigilon {

namespace {

constexpr double kWholeMin = -32768.0;
constexpr double kWholeMax = 32767.0;

// The range is compared as integers: a long need not convert exactly to double.
Whole CheckedWhole(long value) {
  if (value < std::numeric_limits<Whole>::min() || value > std::numeric_limits<Whole>::max())
    throw BasicError{ErrorCode::Overflow};
  return static_cast<Whole>(value);
}

// Digits beyond the last significant one that the fast free format asks
// for. They decide the rounding, except when they read 5 followed by zeros:
// the exact value may then lie either side of the half, or on it.
constexpr int kGuardDigits = 3;

// Powers of ten up to the 16 digits of double precision, exact.
constexpr auto kTenTo = [] {
  std::array<double, 17> powers{};
  double power = 1;
  for (double& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// "00" to "99", for writing two digits at a time.
constexpr auto kDigitPairTable = [] {
  std::array<char, 200> table{};
  for (int i = 0; i < 100; ++i) {
    table[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    table[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return table;
}();
constexpr const char* kDigitPairs = kDigitPairTable.data();

// 0 to 999 right-aligned in three columns ("  7", " 42", "999"), and in a
// fourth byte the column a minus sign would take.
constexpr auto kWholeFieldTable = [] {
  std::array<std::array<char, 4>, 1000> table{};
  for (int i = 0; i < 1000; ++i) {
    auto& text = table[static_cast<size_t>(i)];
    text[0] = i >= 100 ? static_cast<char>('0' + i / 100) : ' ';
    text[1] = i >= 10 ? static_cast<char>('0' + i / 10 % 10) : ' ';
    text[2] = static_cast<char>('0' + i % 10);
    text[3] = static_cast<char>(i >= 10 ? 0 : 1);
  }
  return table;
}();

// The text of a fixed format ending just before `end`: the scaled value's
// digits with the point before the last `decimals` of them, at least one
// digit before the point, and the minus sign. Gives where the text starts.
char* FixedTextBackwards(char* end, std::uint64_t scaled, int decimals, bool minus) {
  for (int i = 0; i < decimals; ++i) {
    *--end = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  }
  if (decimals) *--end = '.';
  do {
    *--end = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  } while (scaled != 0);
  if (minus) *--end = '-';
  return end;
}

// Adds one to the last of `count` decimal digits; returns true when the
// carry ran out of the front ("999" becomes "000").
bool IncrementDigits(char* digits, int count) {
  for (int i = count - 1; i >= 0; --i) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

size_t CopyText(const std::string& text, char* out) {
  std::memcpy(out, text.data(), text.size());
  return text.size();
}

// The free number format of a nonzero finite value: std::to_chars rounds the
// exact binary value correctly to `limit` + kGuardDigits significant digits,
// and the guard digits tell whether the exact value lies above or below the
// half at the last place kept. Only where they cannot tell, the exact
// expansion decides.
size_t FreeFormat(double value, int limit, char exponentLetter, char* out, std::string (*exact)(double)) {
  char* p = out;
  if (value == 0.0 || !std::isfinite(value)) {
    *p++ = ' ';
    *p++ = '0';
    return 2;
  }
  // A whole number of at most `limit` digits is its digits (counts, the
  // usual frequencies and test lengths).
  const double magnitude = std::fabs(value);
  if (magnitude < kTenTo[limit]) {
    const auto whole = static_cast<std::uint64_t>(magnitude);
    if (static_cast<double>(whole) == magnitude) {
      *p++ = value < 0 ? '-' : ' ';
      return static_cast<size_t>(std::to_chars(p, out + kNumberTextSize, whole).ptr - out);
    }
  }
  char text[64];
  const int shown = limit + kGuardDigits;  // significant digits asked for
  const char* end =
      std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, shown - 1).ptr;
  // text: d.ddd...e[+-]xx
  char digits[32];
  digits[0] = text[0];
  std::memcpy(digits + 1, text + 2, static_cast<size_t>(shown - 1));
  const char* exponentText = text + shown + 2;  // after the 'e'
  int scientific = 0;
  for (const char* c = exponentText + 1; c < end; ++c) scientific = scientific * 10 + (*c - '0');
  if (*exponentText == '-') scientific = -scientific;

  const char* guard = digits + limit;
  bool rest = false;  // any guard digit after the first that is not 0
  for (int i = 1; i < kGuardDigits; ++i) rest = rest || guard[i] != '0';
  if (guard[0] == '5' && !rest) return CopyText(exact(value), out);
  const bool roundUp = guard[0] > '5' || (guard[0] == '5' && rest);

  *p++ = value < 0 ? '-' : ' ';
  int n = limit;
  if (roundUp && IncrementDigits(digits, n)) {
    digits[0] = '1';
    ++scientific;
  }
  while (digits[n - 1] == '0') --n;  // the first digit is never 0
  const int e = scientific - n + 1;
  if (e < -limit || e > limit || n + e > limit) {
    *p++ = digits[0];
    if (n > 1) {
      *p++ = '.';
      std::memcpy(p, digits + 1, static_cast<size_t>(n - 1));
      p += n - 1;
    }
    *p++ = exponentLetter;
    *p++ = scientific < 0 ? '-' : '+';
    int exponentDigits = std::abs(scientific);
    if (exponentDigits >= 100) {
      *p++ = static_cast<char>('0' + exponentDigits / 100);
      exponentDigits %= 100;
    }
    *p++ = static_cast<char>('0' + exponentDigits / 10);
    *p++ = static_cast<char>('0' + exponentDigits % 10);
  } else if (e >= 0) {
    std::memcpy(p, digits, static_cast<size_t>(n));
    p += n;
    std::memset(p, '0', static_cast<size_t>(e));
    p += e;
  } else if (n + e > 0) {
    std::memcpy(p, digits, static_cast<size_t>(n + e));
    p += n + e;
    *p++ = '.';
    std::memcpy(p, digits + n + e, static_cast<size_t>(-e));
    p += -e;
  } else {
    *p++ = '.';
    std::memset(p, '0', static_cast<size_t>(-(n + e)));
    p += -(n + e);
    std::memcpy(p, digits, static_cast<size_t>(n));
    p += n;
  }
  return static_cast<size_t>(p - out);
}

std::string ExactSingle(double value) { return ExactNumberToText(static_cast<float>(value)); }
std::string ExactDouble(double value) { return ExactNumberToText(value, Precision::Double); }

bool IsBlankOrControlSkipped(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Scans the number at the start of text that has had its blanks removed.
// Returns the number of characters the number takes.
size_t ScanNumber(const std::string& text, double& value) {
  value = 0;
  size_t i = 0;
  if (text.size() >= 2 && text[0] == '&') {
    char base = static_cast<char>(text[1] | 0x20);
    if (base == 'h' || base == 'o') {
      int radix = base == 'h' ? 16 : 8;
      i = 2;
      double accumulated = 0;
      for (; i < text.size(); ++i) {
        int digit;
        char c = static_cast<char>(text[i] | 0x20);
        if (IsDigit(text[i]))
          digit = text[i] - '0';
        else if (radix == 16 && c >= 'a' && c <= 'f')
          digit = c - 'a' + 10;
        else
          break;
        if (digit >= radix) break;
        accumulated = accumulated * radix + digit;
      }
      // Hexadecimal and octal constants are 16-bit patterns: &HFFFF is -1.
      // Longer ones keep their value and fail where a whole number is needed.
      if (accumulated >= 32768.0 && accumulated <= 65535.0) accumulated -= 65536.0;
      value = accumulated;
      return i;
    }
  }
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) number += text[i++], ++digits;
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && IsDigit(text[i])) number += text[i++], ++digits;
  }
  if (digits == 0) return 0;
  if (i < text.size()) {
    char letter = static_cast<char>(text[i] | 0x20);
    if (letter == 'e' || letter == 'd') {
      size_t j = i + 1;
      std::string exponent = "e";
      if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
      size_t expDigits = 0;
      while (j < text.size() && IsDigit(text[j])) exponent += text[j++], ++expDigits;
      if (expDigits > 0) {
        number += exponent;
        i = j;
      } else {
        i = j;  // "12E" and "12E+" read as 12; the letter belongs to the number
      }
    }
  }
  value = std::strtod(number.c_str(), nullptr);
  // Beyond double precision the value stays at the largest one (and fails
  // wherever a single-precision or whole number is needed).
  if (std::isinf(value)) value = std::copysign(DBL_MAX, value);
  return i;
}

std::string WithoutBlanks(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text)
    if (!IsBlankOrControlSkipped(c)) clean += c;
  return clean;
}

}  // namespace

Whole RoundToWhole(double value) {
  if (std::isnan(value)) throw BasicError{ErrorCode::Overflow};
  double rounded = std::nearbyint(value);  // the default mode rounds halves to even
  if (rounded < kWholeMin || rounded > kWholeMax) throw BasicError{ErrorCode::Overflow};
  return static_cast<Whole>(rounded);
}

Whole WholePart(double value) {
  if (std::isnan(value)) throw BasicError{ErrorCode::Overflow};
  double floored = std::floor(value);
  if (floored < kWholeMin || floored > kWholeMax) throw BasicError{ErrorCode::Overflow};
  return static_cast<Whole>(floored);
}

float ToSingleChecked(double value) {
  if (std::isnan(value) || std::fabs(value) > FLT_MAX) {
    // Values that round to FLT_MAX still fit.
    if (!std::isnan(value) && std::isfinite(static_cast<float>(value))) return static_cast<float>(value);
    throw BasicError{ErrorCode::Overflow};
  }
  return static_cast<float>(value);
}

Whole AddWhole(Whole a, Whole b) { return CheckedWhole(long{a} + b); }
Whole SubtractWhole(Whole a, Whole b) { return CheckedWhole(long{a} - b); }
Whole MultiplyWhole(Whole a, Whole b) { return CheckedWhole(long{a} * b); }
Whole DivideWhole(Whole a, Whole b) {
  if (b == 0) throw BasicError{ErrorCode::DivisionByZero};
  return CheckedWhole(long{a} / b);
}
Whole RemainderWhole(Whole a, Whole b) {
  if (b == 0) throw BasicError{ErrorCode::DivisionByZero};
  return CheckedWhole(long{a} % b);
}

double TextToNumber(std::string_view text) {
  double value;
  ScanNumber(WithoutBlanks(text), value);
  return value;
}

bool ParseNumberAnswer(std::string_view text, double& value) {
  std::string clean = WithoutBlanks(text);
  size_t used = ScanNumber(clean, value);
  if (used == clean.size()) return true;
  if (used > 0 && used + 1 == clean.size()) {
    char type = clean[used];
    return type == '%' || type == '!' || type == '#' || type == '&';
  }
  return false;
}

size_t NumberToText(Whole value, char* out) {
  out[0] = value < 0 ? '-' : ' ';
  return 1 + static_cast<size_t>(std::to_chars(out + 1, out + kNumberTextSize, std::abs(int{value})).ptr - (out + 1));
}

size_t NumberToText(float value, char* out) { return FreeFormat(value, 7, 'E', out, ExactSingle); }

size_t NumberToText(double value, Precision precision, char* out) {
  if (precision == Precision::Single) return NumberToText(static_cast<float>(value), out);
  return FreeFormat(value, 16, 'D', out, ExactDouble);
}

namespace {

// Any value: a single-precision value is m x 2^k with m below 2^24, so the
// value scaled to its last shown place and rounded (halves upwards in
// magnitude) is exact integer arithmetic on m, however large or small.
size_t FormatFixedAnyValue(FixedFormat format, float value, char* out) {
  // The data never gives such values (they are read through ToSingle).
  if (!std::isfinite(value)) return CopyText(ExactFormatFixed(format, value), out);
  const bool whole = format == FixedFormat::Whole3;
  const int decimals = whole ? 0 : 2;
  const int width = whole ? 3 : 6;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const int biased = static_cast<int>(bits >> 23 & 0xff);
  std::uint64_t mantissa = bits & 0x7fffff;
  int exponent = -149;  // subnormal
  if (biased != 0) {
    mantissa |= 0x800000;
    exponent = biased - 150;
  }
  const bool negative = std::signbit(value);
  char* p = out;
  if (exponent > 32) {
    // From 2^56 on: a whole number far beyond the field, written out exactly.
    *p++ = '%';
    if (negative) *p++ = '-';
    p = std::to_chars(p, out + kNumberTextSize, std::fabs(static_cast<double>(value)), std::chars_format::fixed, 0).ptr;
    if (decimals) {
      *p++ = '.';
      std::memset(p, '0', static_cast<size_t>(decimals));
      p += decimals;
    }
    return static_cast<size_t>(p - out);
  }
  const std::uint64_t scaled = mantissa * (whole ? 1 : 100);  // below 2^31
  std::uint64_t rounded;
  if (exponent >= 0) {
    rounded = scaled << exponent;
  } else if (exponent >= -32) {
    const int shift = -exponent;
    rounded = (scaled >> shift) + (scaled >> (shift - 1) & 1);  // the half bit rounds upwards
  } else {
    rounded = 0;  // below 2^-32 of a unit: far below the half
  }
  // No minus sign on a value shown as 0.
  const bool minus = negative && rounded != 0;
  char text[kNumberTextSize];
  char* const end = text + sizeof text;
  const char* first = FixedTextBackwards(end, rounded, decimals, minus);
  const int length = static_cast<int>(end - first);
  // The sign needs one of the positions before the point.
  if (length - (decimals ? decimals + 1 : 0) > 3) {
    *p++ = '%';
  } else {
    std::memset(p, ' ', static_cast<size_t>(width - length));
    p += width - length;
  }
  std::memcpy(p, first, static_cast<size_t>(length));
  return static_cast<size_t>(p + length - out);
}

// A value that fits its field, the usual case: below 2^23 a single is
// m x 2^-k with k at least 1, so the value scaled to its last shown place
// and rounded is (100 m) >> k plus the half bit, exact and without a branch
// on the value's size, which the data makes unpredictable. The text goes in
// place from tables.
template <FixedFormat Format>
size_t FormatFixedAs(float value, char* out) {
  constexpr bool kWhole = Format == FixedFormat::Whole3;
  constexpr int kWidth = kWhole ? 3 : 6;
  // Scaled values whose text fits the field, without and with a minus sign.
  constexpr std::uint32_t kLimit = kWhole ? 1000 : 100000;
  constexpr std::uint32_t kLimitWithMinus = kLimit / 10;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const int biased = static_cast<int>(bits >> 23 & 0xff);
  if (biased < 150) {  // below 2^23
    // Subnormals have no hidden bit and the exponent of the smallest normal.
    const std::uint64_t mantissa = (bits & 0x7fffff) | (biased != 0 ? 0x800000u : 0);
    const int shift = std::min(150 - std::max(biased, 1), 63);
    const std::uint64_t scaled = mantissa * (kWhole ? 1 : 100);  // below 2^31: beyond a shift of 32 all is 0
    auto rounded = static_cast<std::uint32_t>((scaled >> shift) + (scaled >> (shift - 1) & 1));
    const bool minus = (bits >> 31) != 0 && rounded != 0;  // no minus on a value shown as 0
    if (rounded < (minus ? kLimitWithMinus : kLimit)) {
      // Table lookups rather than a branch on the number of digits, which
      // the data makes unpredictable.
      // Hundreds by multiplication written out: with both / and % by 100
      // GCC 12 emits a slow division instruction.
      const std::uint32_t whole =
          kWhole ? rounded : static_cast<std::uint32_t>(rounded * std::uint64_t{1374389535} >> 37);
      const char* wholeText = kWholeFieldTable[whole].data();
      std::memcpy(out, wholeText, 4);
      if (!kWhole) {
        out[3] = '.';
        std::memcpy(out + 4, kDigitPairs + 2 * (rounded - whole * 100), 2);
      }
      if (minus) out[static_cast<unsigned char>(wholeText[3])] = '-';
      return kWidth;
    }
  }
  return FormatFixedAnyValue(Format, value, out);
}

}  // namespace

size_t FormatFixed(FixedFormat format, float value, char* out) {
  return format == FixedFormat::Whole3 ? FormatFixedAs<FixedFormat::Whole3>(value, out)
                                       : FormatFixedAs<FixedFormat::Decimal3_2>(value, out);
}

template <FixedFormat Format>
size_t FormatFixedRowAs(std::string_view gap, const float* values, size_t count, char* out) {
  char* p = out;
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(p, gap.data(), gap.size());
    p += gap.size();
    p += FormatFixedAs<Format>(values[i], p);
  }
  return static_cast<size_t>(p - out);
}

size_t FormatFixedRow(std::string_view gap, FixedFormat format, const float* values, size_t count, char* out) {
  return format == FixedFormat::Whole3 ? FormatFixedRowAs<FixedFormat::Whole3>(gap, values, count, out)
                                       : FormatFixedRowAs<FixedFormat::Decimal3_2>(gap, values, count, out);
}

std::string NumberToText(Whole value) {
  char text[kNumberTextSize];
  return std::string(text, NumberToText(value, text));
}

std::string NumberToText(float value) {
  char text[kNumberTextSize];
  return std::string(text, NumberToText(value, text));
}

std::string NumberToText(double value, Precision precision) {
  char text[kNumberTextSize];
  return std::string(text, NumberToText(value, precision, text));
}

std::string FormatFixed(FixedFormat format, float value) {
  char text[kNumberTextSize];
  return std::string(text, FormatFixed(format, value, text));
}

}  // namespace vigilon
