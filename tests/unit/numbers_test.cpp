/*
 * Checks the conversions between numbers and text, the rounding to whole numbers and the 16-bit
 * whole arithmetic, mostly through tables of inputs with their expected results. The fast formats
 * are also compared with slow exact ones over a large generated table of values that are hard to
 * round. That table is split by index among parameterized shards, so each shard must see the same
 * values in the same order. Failing operations are run through ErrorOf, which yields the error
 * code to compare.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "engine/error_codes/basic_error.h"
#include "engine/numbers/exact_numbers.h"
#include "engine/numbers/numbers.h"
#include "tests/test_support.h"

namespace vigilon {
namespace {

using testing::ErrorOf;

// The free format puts a blank or a minus first, drops the zero before the point and keeps at most
// seven digits. A value that would need more places switches to an exponent of at least two
// digits: .0000001 still fits in seven decimals, while the next power down becomes 1E-08.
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

// Double precision keeps sixteen digits and marks its exponent with D in place of E. The exponent
// grows to three digits when it has to, as in 1D+100.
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

// The fields are three and six characters wide, the minus included, so -99.50 just fits while -100
// does not fit in three. A number too wide is written in full after a percent sign. Width is
// judged after rounding: 999.999 becomes 1000.00 and so overflows.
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

// The fast formats against the exact decimal expansion, on the values where
// rounding is hardest: each value with its two neighbours, either sign.
struct HardValues {
  std::vector<float> decimalHalves;  // for "###.##"
  std::vector<float> wholeHalves;    // for "###"
  std::vector<float> singles;        // for every format
  std::vector<double> doubles;
  // Each call stores six values. The neighbours are taken in single precision, so they are the
  // closest values a float argument can have on either side; above FLT_MAX that neighbour is
  // infinity.
  static void Add(std::vector<float>& to, float value) {
    for (float v : {value, std::nextafter(value, INFINITY), std::nextafter(value, -INFINITY)}) {
      to.push_back(v);
      to.push_back(-v);
    }
  }
  // Doubles need their own version because their neighbours lie far closer together than those of
  // singles.
  void AddDouble(double value) {
    for (double v : {value, std::nextafter(value, INFINITY), std::nextafter(value, -INFINITY)}) {
      doubles.push_back(v);
      doubles.push_back(-v);
    }
  }
};

HardValues MakeHardValues() {
  HardValues hard;
  // Every halfway case of the fixed formats within their fields, as the
  // nearest single: those exactly representable (0.125, 2.5) are ties, the
  // others lie just beside one (2.675).
  for (int k = 0; k <= 100000; ++k) HardValues::Add(hard.decimalHalves, static_cast<float>((k + 0.5) / 100));
  // The last step, 1000.5, goes past the three-digit field, so the change to the overflow form at
  // 999.5 is covered too.
  for (int k = 0; k <= 1000; ++k) HardValues::Add(hard.wholeHalves, static_cast<float>(k + 0.5));
  // Halfway cases of the overflow forms, sampled up to where singles hold
  // no more fraction.
  for (long k = 100000; k < 2000000000; k += 399979)
    HardValues::Add(hard.singles, static_cast<float>((static_cast<double>(k) + 0.5) / 100));
  // From 8388608 upwards a single cannot hold a half, so the later samples round to plain whole
  // numbers.
  for (long k = 1000; k < 20000000; k += 3989)
    HardValues::Add(hard.singles, static_cast<float>(static_cast<double>(k) + 0.5));
  // Powers of ten, subnormals, the largest values, values that round to 0.
  for (int e = -45; e <= 38; ++e)
    HardValues::Add(hard.singles, std::strtof(("1e" + std::to_string(e)).c_str(), nullptr));
  // 1e-324 is below half the smallest subnormal and reads as 0; its neighbours are then the
  // smallest subnormals of either sign.
  for (int e = -324; e <= 308; ++e) hard.AddDouble(std::strtod(("1e" + std::to_string(e)).c_str(), nullptr));
  // The last two patterns are the largest subnormal and the smallest normal single, the two sides
  // of that boundary.
  for (std::uint32_t bits : {1u, 2u, 3u, 0x400000u, 0x7fffffu, 0x800000u})
    HardValues::Add(hard.singles, std::bit_cast<float>(bits));
  for (std::uint64_t bits : {1ull, 2ull, 0xfffffffffffffull, 0x10000000000000ull})
    hard.AddDouble(std::bit_cast<double>(bits));
  HardValues::Add(hard.singles, FLT_MAX);
  hard.AddDouble(DBL_MAX);
  // These lie around the points where the fixed formats start to show something other than zero,
  // such as 0.005 for two decimals and 0.5 for none.
  for (float small : {0.0f, 0.004f, 0.005f, 0.0049999f, 0.4999f, 0.5f, 1e-30f}) HardValues::Add(hard.singles, small);
  hard.AddDouble(0.0);
  // Ties and near ties of the free format: decimals with one digit more
  // than it keeps, that digit a 5, as the nearest binary value.
  std::mt19937_64 random(12345);
  // Seven random digits and the added 5 make an eight-digit number, one more than single precision
  // prints. With exponents from -50 to 29 the values run from about 1E-43 to 1E+37, inside the
  // range of a single.
  for (int i = 0; i < 5000; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "%07llu5e%d", static_cast<unsigned long long>(1000000 + random() % 9000000),
                  static_cast<int>(random() % 80) - 50);
    HardValues::Add(hard.singles, std::strtof(text, nullptr));
  }
  // The same for double precision: sixteen digits and a 5, with exponents from -40 to 39.
  for (int i = 0; i < 1000; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "%016llu5e%d",
                  static_cast<unsigned long long>(1000000000000000ull + random() % 9000000000000000ull),
                  static_cast<int>(random() % 80) - 40);
    hard.AddDouble(std::strtod(text, nullptr));
  }
  // And any bit patterns.
  for (int i = 0; i < 5000; ++i) {
    const std::uint64_t bits = random();
    // Bit patterns go in as they are, without neighbours or the opposite sign, and may be
    // infinities or NaNs.
    if (i < 1000) hard.doubles.push_back(std::bit_cast<double>(bits));
    hard.singles.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  }
  return hard;
}

// The exact expansion is slow: the table is checked in shards that run side
// by side.
constexpr size_t kShards = 8;
// The parameter is the shard's index, from 0 to kShards - 1.
class FastNumberFormats : public ::testing::TestWithParam<size_t> {};

TEST_P(FastNumberFormats, AgreeWithTheExactExpansionOnHardValues) {
  // Built once per process and shared by the shards that run in it. Shards in separate processes
  // each build their own, and the fixed seed makes those tables agree, so that splitting by index
  // leaves no gaps.
  static const HardValues hard = MakeHardValues();
  const size_t shard = GetParam();
  size_t compared = 0;
  size_t disagreements = 0;
  auto fixed = [&](FixedFormat format, float value) {
    ++compared;
    // The counter goes up only on a mismatch. The first nine are reported in detail; later ones
    // are just counted, and the total still fails the test at the end.
    if (FormatFixed(format, value) != ExactFormatFixed(format, value) && ++disagreements < 10)
      ADD_FAILURE() << "fixed " << static_cast<int>(format) << " of " << std::hexfloat << value << ": "
                    << FormatFixed(format, value) << " against " << ExactFormatFixed(format, value);
  };
  // Singles arrive here widened to double, which is exact, so one check serves both kinds of
  // value.
  auto free = [&](double value, Precision precision) {
    ++compared;
    if (NumberToText(value, precision) != ExactNumberToText(value, precision) && ++disagreements < 10)
      ADD_FAILURE() << "free format of " << std::hexfloat << value << ": " << NumberToText(value, precision)
                    << " against " << ExactNumberToText(value, precision);
  };
  // Shard 3, for instance, takes the values at 3, 11, 19 and so on. Together the shards visit
  // every index once.
  auto each = [&](const auto& values, const auto& check) {
    for (size_t i = shard; i < values.size(); i += kShards) check(values[i]);
  };
  each(hard.decimalHalves, [&](float value) { fixed(FixedFormat::Decimal3_2, value); });
  each(hard.wholeHalves, [&](float value) { fixed(FixedFormat::Whole3, value); });
  each(hard.singles, [&](float value) {
    fixed(FixedFormat::Whole3, value);
    fixed(FixedFormat::Decimal3_2, value);
    free(value, Precision::Single);
  });
  // Doubles are also printed in single precision, which brings in magnitudes no float can reach.
  each(hard.doubles, [&](double value) {
    free(value, Precision::Single);
    free(value, Precision::Double);
  });
  EXPECT_EQ(disagreements, 0u);
  // Guards against a table that has shrunk, where no disagreements would mean little. Each of the
  // eight shards must make more than 100000 comparisons; the halves for two decimals alone give
  // 600006 values, about 75000 a shard.
  EXPECT_GT(compared, 800000 / kShards);
}

// Range leaves out its end, so this makes shards 0 to 7.
INSTANTIATE_TEST_SUITE_P(Shards, FastNumberFormats, ::testing::Range<size_t>(0, kShards));

// The expected texts are written out by hand, so these cases do not depend on the exact formats
// being right. Each value goes through all three formats, because a tie in one is often an
// ordinary value in another.
TEST(FastNumberFormatExamples, TiesAndNearTies) {
  struct Case {
    float value;
    const char* whole3;
    const char* decimal;
    const char* free;
  };
  const Case cases[] = {
      {0.125f, "  0", "  0.13", " .125"},                   // a tie, halves upwards
      {2.675f, "  3", "  2.67", " 2.675"},                  // stored below the half
      {-0.025f, "  0", " -0.03", "-.025"},                  // stored above the half
      {-0.005f, "  0", "  0.00", "-.005"},                  // stored below it: no minus on 0
      {-0.0f, "  0", "  0.00", " 0"},                       // negative zero
      {999.995f, "%1000", "999.99", " 999.995"},            // stored below the half
      {-99.995f, "%-100", "%-100.00", "-99.995"},           // rounds into the overflow form, sign and all
      {1234567.5f, "%1234568", "%1234567.50", " 1234568"},  // a tie of the free format
      {FLT_MAX, "%340282346638528859811704183484516925440", "%340282346638528859811704183484516925440.00",
       " 3.402823E+38"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFixed(FixedFormat::Whole3, c.value), c.whole3) << c.value;
    EXPECT_EQ(FormatFixed(FixedFormat::Decimal3_2, c.value), c.decimal) << c.value;
    EXPECT_EQ(NumberToText(c.value), c.free) << c.value;
  }
}

// Blanks are skipped even between digits, and reading stops at the first character that cannot
// continue the number; with no number at all the result is 0. Hexadecimal and octal are taken as
// 16-bit signed values, so &HFFFF is -1. A decimal too large for a double becomes the largest
// double of its sign instead of an error.
TEST(TextToNumber, Examples) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {" 1 2", 12},
      {"12AB", 12},
      {"", 0},
      {"ABC", 0},
      {"-2.5", -2.5},
      {"+7", 7},
      {"1E3", 1000},
      {"1D2", 100},
      {"2.5e-1", 0.25},
      {"12E", 12},
      {".5", 0.5},
      {"&H1F", 31},
      {"&hff", 255},
      {"&O17", 15},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"\t3\r\n", 3},
      {"1 2 3.5", 123.5},
      {"99999999999", 99999999999.0},
      {"1E400", DBL_MAX},
      {"-1D999", -DBL_MAX},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.value) << c.text;
}

// Stricter than TextToNumber, which reads 12 from "12AB": here any leftover text refuses the whole
// answer.
TEST(NumberAnswer, OnlyBlanksOrOneTypeCharacterMayFollow) {
  struct Case {
    const char* text;
    bool accepted;
    double value;
  };
  const Case cases[] = {
      {"2.0", true, 2}, {" 2 ", true, 2},  {"2 3", true, 23}, {"", true, 0},    {"5%", true, 5},
      {"5#", true, 5},  {"TWO", false, 0}, {"2,3", false, 0}, {"2A", false, 0}, {"5%%", false, 0},
  };
  for (const Case& c : cases) {
    // Preset to a value no accepted case expects, so the empty answer passes only if 0 is really
    // stored.
    double value = -1;
    EXPECT_EQ(ParseNumberAnswer(c.text, value), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
}

TEST(RoundToWhole, HalvesToEvenAndOverflow) {
  EXPECT_EQ(RoundToWhole(2.5), 2);
  EXPECT_EQ(RoundToWhole(3.5), 4);
  EXPECT_EQ(RoundToWhole(-2.5), -2);
  EXPECT_EQ(RoundToWhole(1.5), 2);
  // The range applies to the rounded result: 32767.4 comes down to 32767 and is accepted, while
  // 32767.5 goes to the even 32768 and overflows.
  EXPECT_EQ(RoundToWhole(32767.4), 32767);
  EXPECT_EQ(RoundToWhole(-32768.0), -32768);
  EXPECT_EQ(ErrorOf([] { RoundToWhole(32767.5); }), ErrorCode::Overflow);
  EXPECT_EQ(ErrorOf([] { RoundToWhole(-40000); }), ErrorCode::Overflow);
  EXPECT_EQ(ErrorOf([] { RoundToWhole(std::nan("")); }), ErrorCode::Overflow);
}

TEST(WholeNumbers, PartArithmeticAndSingleConversion) {
  EXPECT_EQ(WholePart(2.7), 2);
  // WholePart goes down to the next lower whole number, whereas DivideWhole below cuts towards
  // zero: -7 / 2 is -3.5 and gives -3.
  EXPECT_EQ(WholePart(-2.3), -3);
  EXPECT_EQ(ErrorOf([] { AddWhole(32767, 1); }), ErrorCode::Overflow);
  EXPECT_EQ(ErrorOf([] { MultiplyWhole(200, 200); }), ErrorCode::Overflow);
  EXPECT_EQ(ErrorOf([] { DivideWhole(1, 0); }), ErrorCode::DivisionByZero);
  EXPECT_EQ(ErrorOf([] { RemainderWhole(1, 0); }), ErrorCode::DivisionByZero);
  EXPECT_EQ(DivideWhole(-7, 2), -3);
  EXPECT_EQ(ErrorOf([] { ToSingle(1e40); }), ErrorCode::Overflow);
  EXPECT_EQ(ToSingle(-0.0), 0.0f);
}

// Every operation is checked against the range of a whole number, at both
// of its ends.
TEST(WholeNumbers, ArithmeticReachesBothEndsOfTheRange) {
  EXPECT_EQ(AddWhole(32766, 1), 32767);
  EXPECT_EQ(SubtractWhole(-32767, 1), -32768);
  EXPECT_EQ(MultiplyWhole(-32768, 1), -32768);
  // 181 is the largest number whose square fits; 182 squared is 33124.
  EXPECT_EQ(MultiplyWhole(181, 181), 32761);
  EXPECT_EQ(DivideWhole(-32768, 1), -32768);
  // The remainder is a valid 0 even though the matching division, checked last, overflows with a
  // quotient of 32768.
  EXPECT_EQ(RemainderWhole(-32768, -1), 0);
  EXPECT_EQ(ErrorOf([] { SubtractWhole(-32768, 1); }), ErrorCode::Overflow);
  EXPECT_EQ(ErrorOf([] { AddWhole(-32768, -1); }), ErrorCode::Overflow);
  EXPECT_EQ(ErrorOf([] { SubtractWhole(32767, -1); }), ErrorCode::Overflow);
  EXPECT_EQ(ErrorOf([] { MultiplyWhole(-32768, -32768); }), ErrorCode::Overflow);
  EXPECT_EQ(ErrorOf([] { MultiplyWhole(-32768, -1); }), ErrorCode::Overflow);
  EXPECT_EQ(ErrorOf([] { DivideWhole(-32768, -1); }), ErrorCode::Overflow);
}

}  // namespace
}  // namespace vigilon
