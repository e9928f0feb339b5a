#pragma once
// The free number format and the fixed formats worked out from the full
// decimal expansion of the binary value (up to 770 digits from printf): slow
// but plainly exact. The fast formats of numbers.h are checked against
// these, and fall back on them where a tie at the rounding place is possible.

#include <string>

#include "engine/numbers/numbers.h"

namespace vigilon {

std::string ExactNumberToText(float value);
std::string ExactNumberToText(double value, Precision precision);
std::string ExactFormatFixed(FixedFormat format, float value);

}  // namespace vigilon
