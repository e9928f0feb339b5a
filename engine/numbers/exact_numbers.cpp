#include "engine/numbers/exact_numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vigilon {

namespace {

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
    return out + d.digits.substr(0, static_cast<size_t>(n + e)) + "." + d.digits.substr(static_cast<size_t>(n + e));
  }
  return out + "." + std::string(static_cast<size_t>(-(n + e)), '0') + d.digits;
}

}  // namespace

std::string ExactNumberToText(float value) { return FreeFormat(value, 7, 'E', 112); }

std::string ExactNumberToText(double value, Precision precision) {
  if (precision == Precision::Single) return ExactNumberToText(static_cast<float>(value));
  return FreeFormat(value, 16, 'D', 770);
}

std::string ExactFormatFixed(FixedFormat format, float value) {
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
