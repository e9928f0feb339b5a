/*
 * Pins down how numbers turn into text and back, and how whole-number arithmetic rounds and fails,
 * through tables of inputs with exact results. The formatting tests compare whole strings, so
 * leading blanks and signs count. The failing cases run inside ErrorOf, which hands back the error
 * code to compare.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>

#include "console/basic_error.h"
#include "console/numbers.h"
#include "tests/test_support.h"

namespace vigilon {
namespace {

using testing::ErrorOf;

// A number that is not negative has a blank where the minus would stand. Seven digits fit plainly,
// so 1234567 is written out while 12345678 becomes 1.234568E+07. Small values stay plain while
// seven decimals hold them: .0000001 does, 1E-08 does not. The single nearest 1/30 is about
// 0.03333333507, which is why its seventh digit is a 4.
TEST(FreeNumberFormat, SinglePrecisionExamples) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {30.0f, " 30"},
      {-2.5f, "-2.5"},
      {1234567.0f, " 1234567"},
      {12345678.0f, " 1.234568E+07"},
      {1.0f / 3.0f, " .3333333"},
      {1.0f / 30.0f, " 3.333334E-02"},
      {0.0000001f, " .0000001"},
      {0.00000001f, " 1E-08"},
      {0.0f, " 0"},
      {0.5f, " .5"},
      {0.05f, " .05"},
      {12.5f, " 12.5"},
      {1e20f, " 1E+20"},
      {-1.5e-30f, "-1.5E-30"},
      {1e38f, " 1E+38"},
      {9999999.5f, " 1E+07"},  // rounds up to eight digits
  };
  for (const Case& c : cases) EXPECT_EQ(NumberToText(c.value), c.text) << c.value;
}

// Double precision shows more digits and marks the exponent with D instead of E. Whole numbers
// follow the same sign rule, down to -32768.
TEST(FreeNumberFormat, WholeNumbersAndDoublePrecision) {
  EXPECT_EQ(NumberToText(Whole{7}), " 7");
  EXPECT_EQ(NumberToText(Whole{-12}), "-12");
  EXPECT_EQ(NumberToText(Whole{-32768}), "-32768");
  EXPECT_EQ(NumberToText(253.0 / 10, Precision::Double), " 25.3");
  EXPECT_EQ(NumberToText(1200.0 / 10, Precision::Double), " 120");
  EXPECT_EQ(NumberToText(0.0 / 10, Precision::Double), " 0");
  EXPECT_EQ(NumberToText(1.0 / 3, Precision::Double), " .3333333333333333");
  EXPECT_EQ(NumberToText(1e17, Precision::Double), " 1D+17");
  EXPECT_EQ(NumberToText(1e100, Precision::Double), " 1D+100");
}

TEST(FixedFormats, RoundHalvesUpFromTheStoredValue) {
  struct Case {
    FixedFormat format;
    float value;
    const char* text;
  };
  const Case cases[] = {
      {FixedFormat::Whole3, 7, "  7"},
      {FixedFormat::Whole3, -5, " -5"},
      {FixedFormat::Whole3, 2.5f, "  3"},
      {FixedFormat::Whole3, 0, "  0"},
      {FixedFormat::Whole3, 999, "999"},
      {FixedFormat::Whole3, 1234, "%1234"},
      {FixedFormat::Whole3, -100, "%-100"},
      {FixedFormat::Decimal3_2, 12.5f, " 12.50"},
      {FixedFormat::Decimal3_2, 0.5f, "  0.50"},
      {FixedFormat::Decimal3_2, 0.125f, "  0.13"},
      {FixedFormat::Decimal3_2, 2.675f, "  2.67"},
      {FixedFormat::Decimal3_2, -0.5f, " -0.50"},
      {FixedFormat::Decimal3_2, 999.999f, "%1000.00"},
      {FixedFormat::Decimal3_2, 1000, "%1000.00"},
      {FixedFormat::Decimal3_2, 0, "  0.00"},
      {FixedFormat::Decimal3_2, -99.5f, "-99.50"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFixed(c.format, c.value), c.text) << c.value;
}

// Blanks are dropped even between digits, so " 1 2" is 12, and reading stops at the first
// character that does not fit, with 0 when nothing did. Hexadecimal wraps as a signed 16-bit
// number: &HFFFF is 65535 - 65536 = -1. Values too large for a double stop at the largest one.
TEST(TextToNumber, Examples) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {" 1 2", 12},   {"12AB", 12},   {"", 0},        {"ABC", 0},      {"-2.5", -2.5},
      {"+7", 7},      {"1E3", 1000},  {"1D2", 100},   {"2.5e-1", 0.25}, {"12E", 12},
      {".5", 0.5},    {"&H1F", 31},   {"&hff", 255},  {"&O17", 15},    {"&HFFFF", -1},
      {"&H8000", -32768}, {"\t3\r\n", 3}, {"1 2 3.5", 123.5}, {"99999999999", 99999999999.0},
      {"1E400", DBL_MAX}, {"-1D999", -DBL_MAX},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.value) << c.text;
}

// Stricter than TextToNumber: "12AB" reads as 12 there, whereas "2A" is refused here. An empty
// answer is accepted as 0, and one type character may follow the number but not two.
TEST(NumberAnswer, OnlyBlanksOrOneTypeCharacterMayFollow) {
  struct Case {
    const char* text;
    bool accepted;
    double value;
  };
  const Case cases[] = {
      {"2.0", true, 2}, {" 2 ", true, 2}, {"2 3", true, 23}, {"", true, 0}, {"5%", true, 5},
      {"5#", true, 5},  {"TWO", false, 0}, {"2,3", false, 0}, {"2A", false, 0}, {"5%%", false, 0},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so an accepted answer that leaves it unset is caught.
    double value = -1;
    EXPECT_EQ(ParseNumberAnswer(c.text, value), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The range is checked after
// rounding, so 32767.4 passes as 32767 while 32767.5 would become 32768 and overflows.
TEST(RoundToWhole, HalvesToEvenAndOverflow) {
  EXPECT_EQ(RoundToWhole(2.5), 2);
  EXPECT_EQ(RoundToWhole(3.5), 4);
  EXPECT_EQ(RoundToWhole(-2.5), -2);
  EXPECT_EQ(RoundToWhole(1.5), 2);
  EXPECT_EQ(RoundToWhole(32767.4), 32767);
  EXPECT_EQ(RoundToWhole(-32768.0), -32768);
  EXPECT_EQ(ErrorOf([] { RoundToWhole(32767.5); }), ErrorCode::Overflow);
  EXPECT_EQ(ErrorOf([] { RoundToWhole(-40000); }), ErrorCode::Overflow);
  EXPECT_EQ(ErrorOf([] { RoundToWhole(std::nan("")); }), ErrorCode::Overflow);
}

// WholePart rounds down, so -2.3 gives -3, but DivideWhole cuts towards zero, so -7 / 2 gives -3.
// The product 200 * 200 = 40000 overflows because it is above 32767.
TEST(WholeNumbers, PartArithmeticAndSingleConversion) {
  EXPECT_EQ(WholePart(2.7), 2);
  EXPECT_EQ(WholePart(-2.3), -3);
  EXPECT_EQ(ErrorOf([] { AddWhole(32767, 1); }), ErrorCode::Overflow);
  EXPECT_EQ(ErrorOf([] { MultiplyWhole(200, 200); }), ErrorCode::Overflow);
  EXPECT_EQ(ErrorOf([] { DivideWhole(1, 0); }), ErrorCode::DivisionByZero);
  EXPECT_EQ(ErrorOf([] { RemainderWhole(1, 0); }), ErrorCode::DivisionByZero);
  EXPECT_EQ(DivideWhole(-7, 2), -3);
  EXPECT_EQ(ErrorOf([] { ToSingle(1e40); }), ErrorCode::Overflow);
  EXPECT_EQ(ToSingle(-0.0), 0.0f);
}

}  // namespace
}  // namespace vigilon
