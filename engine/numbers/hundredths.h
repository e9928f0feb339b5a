#pragma once
// Seconds held exactly. Data files store seconds as decimals of two places
// (15.69), read into single precision; the export and the plots work with
// the decimal the file meant, not with its nearest float: whole hundredths
// in an integer, and, for a value that is no whole number of hundredths,
// the exact decimal of the float that was read. Sums are exact; a quotient
// (a share of the test, a probability) is exact when it has at most
// kQuotientDigits significant digits, else rounded to that many, halves to
// the even digit.

#include <cmath>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace vigilon {

// Significant digits of a quotient that has more: 15, so that the text
// reads back as the same decimal from a double.
constexpr int kQuotientDigits = 15;

// n when `value` is the float nearest to n / 100 and below 2^17 in size:
// floats lie closer than a hundredth there, so no other n has that float.
inline std::optional<std::int64_t> WholeHundredths(float value) {
  if (!(std::fabs(value) < 131072.0f)) return std::nullopt;
  // Exact: 24 bits of the float and 7 of 100 fit a double.
  const double scaled = static_cast<double>(value) * 100.0;
  const auto n = static_cast<std::int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
  // The float nearest to n / 100: n is exact in single precision, and the
  // division rounds correctly.
  if (static_cast<float>(n) / 100.0f != value) return std::nullopt;
  return n;
}

// A decimal of any length: sign x digits x 10^exponent.
class ExactDecimal {
 public:
  ExactDecimal() = default;  // zero
  static ExactDecimal OfWhole(std::int64_t n, int exponent = 0);
  static ExactDecimal OfHundredths(std::int64_t n) { return OfWhole(n, -2); }
  // The exact value of the float's binary form (a value beyond the finite
  // range counts as the largest finite one, as an overflowing sum does).
  static ExactDecimal OfFloat(float value);

  ExactDecimal& operator+=(const ExactDecimal& other);
  ExactDecimal Times(std::int64_t factor) const;
  // a / b (b not zero): exact when it has at most `significant` digits,
  // else rounded to that many, halves to the even digit.
  static ExactDecimal Quotient(const ExactDecimal& a, const ExactDecimal& b, int significant = kQuotientDigits);

  bool IsZero() const { return digits_.empty(); }
  friend std::strong_ordering operator<=>(const ExactDecimal& a, const ExactDecimal& b);
  friend bool operator==(const ExactDecimal& a, const ExactDecimal& b) = default;

  // The shortest plain decimal: "54.95", "490", "-0.5", never an exponent.
  std::string Text() const;
  // Rounded to `decimals` places, halves away from zero, every place
  // written: "1847.42", "490.00".
  std::string Fixed(int decimals) const;

 private:
  void Normalize();

  bool negative_ = false;
  std::string digits_;  // no leading and no trailing zeros; empty for zero
  int exponent_ = 0;
};

// A number of seconds (or any stored value) held exactly: whole hundredths
// while it is one, else its exact decimal. Sums and multiples stay exact.
class ExactValue {
 public:
  ExactValue() = default;  // zero
  // A stored value: its whole hundredths, else the exact value read.
  static ExactValue Of(float stored);
  static ExactValue OfHundredths(std::int64_t n);

  ExactValue& operator+=(const ExactValue& other);
  ExactValue& operator+=(float stored) { return *this += Of(stored); }
  ExactValue Times(std::int64_t factor) const;

  // The count of hundredths, when the value is a whole number of them.
  std::optional<std::int64_t> Hundredths() const {
    return exact_ ? std::nullopt : std::optional<std::int64_t>(hundredths_);
  }
  ExactDecimal Decimal() const { return exact_ ? *exact_ : ExactDecimal::OfHundredths(hundredths_); }
  bool IsZero() const { return exact_ ? exact_->IsZero() : hundredths_ == 0; }
  friend std::strong_ordering operator<=>(const ExactValue& a, const ExactValue& b);
  friend bool operator==(const ExactValue& a, const ExactValue& b) { return (a <=> b) == 0; }

 private:
  std::int64_t hundredths_ = 0;
  std::optional<ExactDecimal> exact_;  // set once the value is no whole number of hundredths
};

// The exact sum of stored values first to last: in an integer while they
// are whole hundredths (and it does not overflow), exactly from then on.
template <typename Values>
ExactValue ExactSumOf(const Values& values, size_t first, size_t last) {
  std::int64_t hundredths = 0;
  size_t i = first;
  for (; i <= last && i < values.size(); ++i) {
    const std::optional<std::int64_t> n = WholeHundredths(values[i]);
    if (!n || __builtin_add_overflow(hundredths, *n, &hundredths)) break;
  }
  ExactValue sum = ExactValue::OfHundredths(hundredths);
  for (; i <= last && i < values.size(); ++i) sum += values[i];
  return sum;
}

}  // namespace vigilon
