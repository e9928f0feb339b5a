#pragma once
// The lines of a printed report, for the tests of the report in the test's
// own process and on the real binary alike.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vigilon::testing {

inline std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  EXPECT_EQ(start, bytes.size()) << "every line ends in CR LF";
  return lines;
}

inline std::string Pad(const std::string& text, int column) {  // text, then blanks up to column - 1
  return text + std::string(static_cast<size_t>(column - 1) - text.size(), ' ');
}

}  // namespace vigilon::testing
