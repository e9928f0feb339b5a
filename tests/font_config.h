#pragma once
// A fontconfig configuration of chosen fonts, for the tests of a missing or
// unfit PC font, in the test's own process and in the real binary alike.

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace vigilon::testing {

// A fontconfig configuration that knows only the fonts of one folder.
inline std::string FontConfig(const TempDir& dir, const std::vector<std::string>& fonts) {
  std::string fontDir = dir.path + "/fonts";
  std::system(("mkdir -p '" + fontDir + "'").c_str());
  for (const auto& font : fonts) std::system(("ln -s '" + font + "' '" + fontDir + "/'").c_str());
  return dir.Write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + fontDir + "</dir><cachedir>" +
                                     dir.path + "/cache</cachedir></fontconfig>\n");
}

}  // namespace vigilon::testing
