/*
 * Decimal arithmetic without binary rounding error: a number is a sign, a string of digits and a
 * power of ten, and sums, products and comparisons of such numbers are exact. Rounding happens in
 * the quotient and in the text with a fixed number of decimals. The digit helpers work on
 * magnitudes alone, so the callers settle signs and line up exponents first, and results are
 * normalized before they are returned. On top sits a value that counts hundredths in a 64-bit
 * integer while it can and turns to the decimal form when a stored number or a result does not fit
 * that.
 */
#include "engine/numbers/hundredths.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vigilon {

namespace {

// Digit strings of magnitudes, most significant first, aligned at their
// last digit: comparison, sum and difference (the larger first).
int CompareDigits(const std::string& a, const std::string& b) {
  // The longer string counts as the larger, which holds only without leading zeros: "099" would
  // beat "98" by length alone. Callers strip both sides first.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int order = a.compare(b);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

std::string AddDigits(const std::string& a, const std::string& b) {
  // One place more than the longer operand takes the last carry (99 + 1 fills "100"); without a
  // carry it stays a leading zero, as in 12 + 3 = "015".
  std::string sum(std::max(a.size(), b.size()) + 1, '0');
  int carry = 0;
  for (size_t i = 0; i < sum.size(); ++i) {
    int digit = carry;
    if (i < a.size()) digit += a[a.size() - 1 - i] - '0';
    if (i < b.size()) digit += b[b.size() - 1 - i] - '0';
    sum[sum.size() - 1 - i] = static_cast<char>('0' + digit % 10);
    carry = digit / 10;
  }
  return sum;
}

// A borrow out of the front would be lost, so `larger` must not be below `smaller`. The length is
// kept: 100 - 7 gives "093".
std::string SubtractDigits(const std::string& larger, const std::string& smaller) {
  std::string difference = larger;
  int borrow = 0;
  for (size_t i = 0; i < difference.size(); ++i) {
    char& place = difference[difference.size() - 1 - i];
    int digit = place - '0' - borrow - (i < smaller.size() ? smaller[smaller.size() - 1 - i] - '0' : 0);
    borrow = digit < 0 ? 1 : 0;
    place = static_cast<char>('0' + digit + 10 * borrow);
  }
  return difference;
}

std::string WithoutLeadingZeros(std::string digits) {
  // With no nonzero digit the search gives npos, which the minimum turns into the whole length:
  // "000" becomes empty, the digit form of zero here.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  return digits;
}

// Adds one to the last digit; a carry out of the front adds a digit.
void Increment(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  // Reached when every digit was 9 ("99" is now "00" and becomes "100"), and also for an empty
  // string, which becomes "1"; Fixed relies on that.
  digits.insert(digits.begin(), '1');
}

}  // namespace

ExactDecimal ExactDecimal::OfWhole(std::int64_t n, int exponent) {
  ExactDecimal d;
  // Negated as unsigned, because the lowest 64-bit integer has no positive counterpart in the
  // signed type.
  const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  d.negative_ = n < 0;
  d.digits_ = std::to_string(magnitude);
  d.exponent_ = exponent;
  d.Normalize();
  return d;
}

ExactDecimal ExactDecimal::OfFloat(float value) {
  // NaN counts as zero, and an infinity as the largest finite float of its sign.
  if (std::isnan(value)) return {};
  if (std::isinf(value)) value = std::copysign(FLT_MAX, value);
  ExactDecimal d;
  if (value == 0) return d;
  // 113 significant digits hold every single-precision value exactly.
  char text[160];
  std::snprintf(text, sizeof text, "%.112e", static_cast<double>(value));
  const char* p = text;
  if (*p == '-') {
    d.negative_ = true;
    ++p;
  }
  const char* e = std::strchr(p, 'e');
  d.digits_.assign(1, *p);
  d.digits_.append(p + 2, e);
  // The 113 digits are read as a whole number, so the exponent drops by the 112 that stood after
  // the point. 0.5 prints as 5.00...e-01: exponent -113, then Normalize strips 112 zeros and
  // leaves 5 x 10^-1.
  d.exponent_ = std::atoi(e + 1) - 112;
  d.Normalize();
  return d;
}

// Gives each value a single form: no zeros at either end of the digits, 1200 being 12 x 10^2, and
// zero without sign or exponent.
void ExactDecimal::Normalize() {
  digits_ = WithoutLeadingZeros(std::move(digits_));
  const size_t last = digits_.find_last_not_of('0');
  if (last == std::string::npos) {
    *this = ExactDecimal();
    return;
  }
  exponent_ += static_cast<int>(digits_.size() - 1 - last);
  digits_.resize(last + 1);
}

ExactDecimal& ExactDecimal::operator+=(const ExactDecimal& other) {
  if (other.IsZero()) return *this;
  if (IsZero()) return *this = other;
  // Both at the smaller exponent.
  const int exponent = std::min(exponent_, other.exponent_);
  // Zeros bring both to the same last place: 12 x 10^1 and 5 x 10^-1 become 1200 and 5, sum 1205 x
  // 10^-1. These are copies, so adding a number to itself works.
  const std::string a = digits_ + std::string(static_cast<size_t>(exponent_ - exponent), '0');
  const std::string b = other.digits_ + std::string(static_cast<size_t>(other.exponent_ - exponent), '0');
  if (negative_ == other.negative_) {
    digits_ = AddDigits(a, b);
  } else if (const int order = CompareDigits(WithoutLeadingZeros(a), WithoutLeadingZeros(b)); order >= 0) {
    // Equal magnitudes land here too and leave only zeros, which Normalize turns into zero without
    // a sign.
    digits_ = SubtractDigits(a, b);
  } else {
    digits_ = SubtractDigits(b, a);
    negative_ = other.negative_;
  }
  exponent_ = exponent;
  Normalize();
  return *this;
}

ExactDecimal ExactDecimal::Times(std::int64_t factor) const {
  if (IsZero() || factor == 0) return {};
  const std::uint64_t k = factor < 0 ? 0 - static_cast<std::uint64_t>(factor) : static_cast<std::uint64_t>(factor);
  ExactDecimal product;
  product.negative_ = negative_ != (factor < 0);
  product.exponent_ = exponent_;
  // Digit by digit from the last, the carry below k: 128 bits hold 9 k + carry.
  std::string digits;
  unsigned __int128 carry = 0;
  for (auto it = digits_.rbegin(); it != digits_.rend(); ++it) {
    const unsigned __int128 place = static_cast<unsigned __int128>(*it - '0') * k + carry;
    digits += static_cast<char>('0' + static_cast<int>(place % 10));
    carry = place / 10;
  }
  // What is left of the carry is the front of the product, still written last digit first: 25 x 12
  // collects "00", then 3, and reversed reads 300.
  for (; carry != 0; carry /= 10) digits += static_cast<char>('0' + static_cast<int>(carry % 10));
  product.digits_.assign(digits.rbegin(), digits.rend());
  product.Normalize();
  return product;
}

// Rounds to `significant` digits, ties to even; a zero divisor gives zero, as a zero dividend
// does.
ExactDecimal ExactDecimal::Quotient(const ExactDecimal& a, const ExactDecimal& b, int significant) {
  if (a.IsZero() || b.IsZero()) return {};
  // (A / B) x 10^(ea - eb) with A and B whole: long division, until the
  // quotient has one digit more than is kept, or nothing remains.
  std::string quotient;
  bool remains = false;
  int exponent = a.exponent_ - b.exponent_;
  if (a.digits_.size() <= 18 && b.digits_.size() <= 18) {
    // Both fit 64 bits (shares and probabilities): the remainder times ten
    // in 128.
    const std::uint64_t divisor = std::stoull(b.digits_);
    const std::uint64_t dividend = std::stoull(a.digits_);
    quotient = std::to_string(dividend / divisor);
    unsigned __int128 remainder = dividend % divisor;
    // A zero whole part must not count as a significant digit.
    if (quotient == "0") quotient.clear();
    while (remainder != 0 && quotient.size() <= static_cast<size_t>(significant)) {
      remainder *= 10;
      const auto digit = static_cast<char>('0' + static_cast<int>(remainder / divisor));
      remainder %= divisor;
      if (!quotient.empty() || digit != '0') quotient += digit;
      // Drops for a skipped leading zero as well: 1 / 16 passes 0, 6, 2, 5 and ends as 625 x
      // 10^-4.
      --exponent;
    }
    remains = remainder != 0;
  } else {
    // A's digits brought down one at a time, then zeros.
    std::string remainder;
    size_t next = 0;
    auto significantDigits = [&] { return WithoutLeadingZeros(quotient).size(); };
    // All of A's digits must come down, however many the quotient already has, as each holds a
    // place in its whole part; only the zeros added after them lower the exponent.
    while (next < a.digits_.size() || (!remainder.empty() && significantDigits() <= static_cast<size_t>(significant))) {
      if (next < a.digits_.size()) {
        remainder += a.digits_[next++];
      } else {
        remainder += '0';
        --exponent;
      }
      remainder = WithoutLeadingZeros(std::move(remainder));
      char digit = '0';
      // At most nine rounds, since the remainder was below B before the last digit came down.
      while (CompareDigits(remainder, b.digits_) >= 0) {
        remainder = WithoutLeadingZeros(SubtractDigits(remainder, b.digits_));
        ++digit;
      }
      quotient += digit;
    }
    remains = !remainder.empty();
    quotient = WithoutLeadingZeros(std::move(quotient));
  }
  ExactDecimal result;
  result.negative_ = a.negative_ != b.negative_;
  // The digits beyond those kept decide the rounding: above a half, or a
  // half with the kept digits odd, rounds up.
  if (quotient.size() > static_cast<size_t>(significant)) {
    const size_t cut = static_cast<size_t>(significant);
    const char guard = quotient[cut];
    const bool beyond = remains || quotient.find_first_not_of('0', cut + 1) != std::string::npos;
    exponent += static_cast<int>(quotient.size() - cut);
    quotient.resize(cut);
    // At two digits 1/8 = 0.125 stays 0.12, as 2 is even, while 3/8 = 0.375 becomes 0.38. For 2/3
    // the digits are 666, and the guard 6 gives 0.67.
    if (guard > '5' || (guard == '5' && (beyond || (quotient.back() - '0') % 2 == 1))) Increment(quotient);
  }
  result.digits_ = std::move(quotient);
  result.exponent_ = exponent;
  result.Normalize();
  return result;
}

std::strong_ordering operator<=>(const ExactDecimal& a, const ExactDecimal& b) {
  // The sign of the exact difference a - b decides, so differing exponents need no care here.
  ExactDecimal difference = a;
  ExactDecimal negated = b;
  negated.negative_ = !negated.negative_;
  difference += negated;
  if (difference.IsZero()) return std::strong_ordering::equal;
  return difference.negative_ ? std::strong_ordering::less : std::strong_ordering::greater;
}

std::string ExactDecimal::Text() const {
  if (IsZero()) return "0";
  std::string text = negative_ ? "-" : "";
  const int n = static_cast<int>(digits_.size());
  if (exponent_ >= 0) return text + digits_ + std::string(static_cast<size_t>(exponent_), '0');
  const int whole = n + exponent_;  // digits before the point
  if (whole > 0)
    return text + digits_.substr(0, static_cast<size_t>(whole)) + "." + digits_.substr(static_cast<size_t>(whole));
  // 5 x 10^-3 has -2 digits before the point, hence two zeros after it: 0.005.
  return text + "0." + std::string(static_cast<size_t>(-whole), '0') + digits_;
}

std::string ExactDecimal::Fixed(int decimals) const {
  // The value as a whole number of units of 10^-decimals, rounded.
  std::string units;
  if (!IsZero()) {
    if (exponent_ >= -decimals) {
      units = digits_ + std::string(static_cast<size_t>(exponent_ + decimals), '0');
    } else {
      // How many leading digits survive: 2.345 at two decimals keeps 3, "234", and the next digit
      // 5 makes it 235. Halves go away from zero here, unlike in Quotient. Below 0 the value is
      // under a tenth of a unit and rounds to nothing.
      const long kept = static_cast<long>(digits_.size()) + exponent_ + decimals;
      if (kept >= 0) {
        units = digits_.substr(0, static_cast<size_t>(kept));
        if (digits_[static_cast<size_t>(kept)] >= '5') Increment(units);
      }
    }
  }
  units = WithoutLeadingZeros(std::move(units));
  // Judged after rounding, so -0.004 at two decimals reads 0.00 without a minus.
  const bool negative = negative_ && !units.empty();
  if (units.size() <= static_cast<size_t>(decimals))
    units.insert(0, static_cast<size_t>(decimals) + 1 - units.size(), '0');
  const size_t whole = units.size() - static_cast<size_t>(decimals);
  std::string text = (negative ? "-" : "") + units.substr(0, whole);
  if (decimals > 0) text += "." + units.substr(whole);
  return text;
}

ExactValue ExactValue::Of(float stored) {
  if (const std::optional<std::int64_t> n = WholeHundredths(stored)) return OfHundredths(*n);
  ExactValue value;
  value.exact_ = ExactDecimal::OfFloat(stored);
  return value;
}

ExactValue ExactValue::OfHundredths(std::int64_t n) {
  ExactValue value;
  value.hundredths_ = n;
  return value;
}

ExactValue& ExactValue::operator+=(const ExactValue& other) {
  std::int64_t sum = 0;
  // The sum goes to a local first, so an overflow leaves the count intact for the decimal path
  // below.
  if (!exact_ && !other.exact_ && !__builtin_add_overflow(hundredths_, other.hundredths_, &sum)) {
    hundredths_ = sum;
    return *this;
  }
  ExactDecimal total = Decimal();
  total += other.Decimal();
  // Once set, the decimal form is what counts: later sums take this path and no longer update
  // `hundredths_`.
  exact_ = std::move(total);
  return *this;
}

ExactValue ExactValue::Times(std::int64_t factor) const {
  std::int64_t product = 0;
  if (!exact_ && !__builtin_mul_overflow(hundredths_, factor, &product)) return OfHundredths(product);
  ExactValue value;
  value.exact_ = Decimal().Times(factor);
  return value;
}

std::strong_ordering operator<=>(const ExactValue& a, const ExactValue& b) {
  // Two counts share the same unit and compare as integers; if either is a decimal, both are
  // compared as decimals.
  if (!a.exact_ && !b.exact_) return a.hundredths_ <=> b.hundredths_;
  return a.Decimal() <=> b.Decimal();
}

}  // namespace vigilon
