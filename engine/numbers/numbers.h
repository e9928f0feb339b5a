#pragma once
// Number conventions: 16-bit whole numbers, single and double precision
// reals, and the conversions between numbers and text.

#include <cfloat>
#include <cstdint>
#include <string>
#include <string_view>

namespace vigilon {

using Whole = std::int16_t;

enum class Precision { Single, Double };

// Nearest whole number, halves to the even neighbour; error 6 outside the
// whole-number range.
Whole RoundToWhole(double value);

// Largest whole number not above the value; error 6 outside the range.
Whole WholePart(double value);

// A double made single precision; error 6 when it does not fit.
float ToSingleChecked(double value);
inline float ToSingle(double value) {
  if (value <= FLT_MAX && value >= -FLT_MAX) [[likely]]
    return static_cast<float>(value);
  return ToSingleChecked(value);
}

// Whole-number arithmetic with error 6 on overflow and 11 on division by 0.
Whole AddWhole(Whole a, Whole b);
Whole SubtractWhole(Whole a, Whole b);
Whole MultiplyWhole(Whole a, Whole b);
Whole DivideWhole(Whole a, Whole b);
Whole RemainderWhole(Whole a, Whole b);

// The text-to-number rule. Never fails: text without a number gives 0.
double TextToNumber(std::string_view text);

// The text-to-number rule as line entry applies it: the number followed only
// by blanks and at most one type character. Returns false when anything else
// follows.
bool ParseNumberAnswer(std::string_view text, double& value);

// The free number format without its trailing blank.
std::string NumberToText(Whole value);
std::string NumberToText(float value);
std::string NumberToText(double value, Precision precision);

// The fixed formats, with the "%" overflow form.
enum class FixedFormat { Whole3, Decimal3_2 };  // "###" and "###.##"
std::string FormatFixed(FixedFormat format, float value);

// The same texts written into `out`, which must hold kNumberTextSize bytes
// (the longest is a "###.##" overflow of the largest single-precision
// value); each gives the length of its text. Nothing is allocated.
constexpr size_t kNumberTextSize = 48;
size_t NumberToText(Whole value, char* out);
size_t NumberToText(float value, char* out);
size_t NumberToText(double value, Precision precision, char* out);
size_t FormatFixed(FixedFormat format, float value, char* out);
// Each of `count` values after `gap` (at most 8 bytes), as a row of a table:
// `out` must hold count x (8 + kNumberTextSize) bytes.
size_t FormatFixedRow(std::string_view gap, FixedFormat format, const float* values, size_t count, char* out);

}  // namespace vigilon
