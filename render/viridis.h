#pragma once
// The viridis colour scale (perceptually uniform, dark violet to yellow),
// sampled at eleven points and interpolated between them.

#include <array>

namespace vigilon::render {

struct Rgb {
  double r, g, b;  // 0 to 1
};

// The scale's samples, from its lowest colour (0) to its brightest (1).
const std::array<Rgb, 11>& ViridisSamples();

// The colour for t from 0 to 1 (clamped).
Rgb Viridis(double t);

}  // namespace vigilon::render
