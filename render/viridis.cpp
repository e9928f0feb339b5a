/*
 * Maps a number to a colour by straight-line interpolation between evenly spaced samples in a
 * constant table.
 */
#include "render/viridis.h"

#include <algorithm>
#include <cmath>

namespace vigilon::render {

namespace {

constexpr Rgb FromHex(unsigned hex) {
  return Rgb{((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0};
}

}  // namespace

const std::array<Rgb, 11>& ViridisSamples() {
  static constexpr std::array<Rgb, 11> samples = {
      FromHex(0x440154), FromHex(0x482475), FromHex(0x414487), FromHex(0x355f8d), FromHex(0x2a788e), FromHex(0x21918c),
      FromHex(0x22a884), FromHex(0x44bf70), FromHex(0x7ad151), FromHex(0xbddf26), FromHex(0xfde725)};
  return samples;
}

Rgb Viridis(double t) {
  const auto& samples = ViridisSamples();
  if (!(t > 0)) return samples.front();  // NaN too
  if (t >= 1) return samples.back();
  // For t = 0.25 place is 2.5, so low is 2 and f is 0.5: the colour halfway between samples 2 and
  // 3.
  double place = t * static_cast<double>(samples.size() - 1);  // 10, exact
  size_t low = static_cast<size_t>(std::floor(place));
  double f = place - static_cast<double>(low);
  const Rgb& a = samples[low];
  // Were place to reach 10, low would be the last index; the min keeps b inside the array.
  const Rgb& b = samples[std::min(low + 1, samples.size() - 1)];
  return Rgb{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

}  // namespace vigilon::render
