#include "console/numbers.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/basic_error.h"

namespace vigilon {

namespace {

constexpr double kWholeMin = -32768.0;
constexpr double kWholeMax = 32767.0;

Whole CheckedWhole(long value) {
  if (value < kWholeMin || value > kWholeMax) throw BasicError{ErrorCode::Overflow};
  return static_cast<Whole>(value);
}

// Adds one to the last digit of a decimal digit string; returns true when the
// carry ran out of the front ("999" becomes "000").
bool IncrementDigits(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return false;
    }
    *it = '0';
  }
  return true;
}

// A real rounded to a number of significant digits from the exact decimal
// value of its binary form, halves upwards in magnitude: value = digits x
// 10^exponent, digits without trailing zeros. Zero has no digits.
struct RoundedDecimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

RoundedDecimal RoundSignificant(double value, int significant, int exactDigits) {
  RoundedDecimal result;
  if (value == 0.0 || !std::isfinite(value)) return result;
  // With `exactDigits` after the point the expansion is exact: 112 hold any
  // single-precision value, 770 any double. Only the first significant + 1
  // digits matter for rounding halves upwards.
  static thread_local char buffer[800];
  std::snprintf(buffer, sizeof buffer, "%.*e", exactDigits, value);
  const char* p = buffer;
  if (*p == '-') {
    result.negative = true;
    ++p;
  }
  std::string mantissa(1, *p);
  for (const char* digit = p + 2; mantissa.size() <= static_cast<size_t>(significant) && *digit != 'e'; ++digit)
    mantissa += *digit;
  mantissa.resize(static_cast<size_t>(significant) + 1, '0');
  int scientific = std::atoi(std::strchr(p, 'e') + 1);
  bool roundUp = mantissa[static_cast<size_t>(significant)] >= '5';
  mantissa.resize(static_cast<size_t>(significant));
  if (roundUp && IncrementDigits(mantissa)) {
    mantissa.insert(mantissa.begin(), '1');
    mantissa.pop_back();
    ++scientific;
  }
  while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
  result.digits = mantissa;
  result.exponent = scientific - static_cast<int>(mantissa.size()) + 1;
  return result;
}

std::string FreeFormat(double value, int limit, char exponentLetter, int exactDigits) {
  RoundedDecimal d = RoundSignificant(value, limit, exactDigits);
  std::string out = d.negative ? "-" : " ";
  if (d.digits.empty()) return out + "0";
  const int n = static_cast<int>(d.digits.size());
  const int e = d.exponent;
  if (e < -limit || e > limit || n + e > limit) {
    out += d.digits[0];
    if (n > 1) out += "." + d.digits.substr(1);
    int scientific = n + e - 1;
    out += exponentLetter;
    out += scientific < 0 ? '-' : '+';
    char exp[16];
    std::snprintf(exp, sizeof exp, "%02d", std::abs(scientific));
    return out + exp;
  }
  if (e >= 0) return out + d.digits + std::string(static_cast<size_t>(e), '0');
  if (n + e > 0) {
    return out + d.digits.substr(0, static_cast<size_t>(n + e)) + "." +
           d.digits.substr(static_cast<size_t>(n + e));
  }
  return out + "." + std::string(static_cast<size_t>(-(n + e)), '0') + d.digits;
}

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
        if (IsDigit(text[i])) digit = text[i] - '0';
        else if (radix == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else break;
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

float ToSingle(double value) {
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

std::string NumberToText(Whole value) {
  return (value < 0 ? "-" : " ") + std::to_string(std::abs(int{value}));
}

std::string NumberToText(float value) { return FreeFormat(value, 7, 'E', 112); }

std::string NumberToText(double value, Precision precision) {
  if (precision == Precision::Single) return NumberToText(static_cast<float>(value));
  return FreeFormat(value, 16, 'D', 770);
}

std::string FormatFixed(FixedFormat format, float value) {
  const size_t decimals = format == FixedFormat::Whole3 ? 0 : 2;
  const size_t width = format == FixedFormat::Whole3 ? 3 : 6;
  // 160 decimals hold the exact expansion of every single-precision value.
  char buffer[240];
  std::snprintf(buffer, sizeof buffer, "%.160f", static_cast<double>(std::fabs(value)));
  std::string text = buffer;
  size_t point = text.find('.');
  std::string digits = text.substr(0, point) + text.substr(point + 1, decimals);
  bool roundUp = text[point + 1 + decimals] >= '5';
  if (roundUp && IncrementDigits(digits)) digits.insert(digits.begin(), '1');
  std::string whole = digits.substr(0, digits.size() - decimals);
  std::string fraction = digits.substr(digits.size() - decimals);
  size_t firstNonZero = whole.find_first_not_of('0');
  whole = firstNonZero == std::string::npos ? "0" : whole.substr(firstNonZero);
  bool nonZero = digits.find_first_not_of('0') != std::string::npos;
  bool negative = value < 0 && nonZero;
  std::string body = (negative ? "-" : "") + whole + (decimals ? "." + fraction : "");
  if (whole.size() + (negative ? 1 : 0) > 3) return "%" + body;
  return std::string(width - body.size(), ' ') + body;
}

}  // namespace vigilon
