#pragma once
// The study of three behaviours and its records that the tests of exact
// numbers share, in the test's own process and in the real binary alike.

#include <string>
#include <vector>

#include "tests/study_files.h"

namespace vigilon::testing {

// Three behaviours: GROOMING, EATING, REARING.
inline const std::string kSpec3 =
    "3\r\nGROOMING\r\nEATING\r\nREARING\r\n1\r\n20\r\n2\r\n2\r\nSALINE\r\nDRUG\r\nGRAMS\r\n"
    "SEX\r\nMALE\r\nFEMALE\r\n";

// A record of three behaviours with these interval values (hundredths) and
// frequencies 1, 2, 3; `length` minutes, `interval` seconds, three digits each.
inline std::string RecordOf(const std::vector<std::vector<int>>& values, const std::string& length,
                            const std::string& interval, const std::string& subject = "RAT01") {
  std::string text = Header(subject, length, interval) + "\r\n1\r\n2\r\n3\r\n";
  for (const auto& behaviour : values)
    for (int v : behaviour) text += std::to_string(v) + "\r\n";
  return text;
}

}  // namespace vigilon::testing
