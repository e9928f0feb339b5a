#pragma once
// Small hand-made specification and data files for the tests.

#include <string>
#include <vector>

namespace vigilon::testing {

// Two behaviours, three conditions, three menu selections under SEX.
inline const std::string kSpec2 =
    "2\r\nGROOMING\r\nREARING\r\n30\r\n60\r\n3\r\n3\r\nSALINE\r\nDRUG A\r\nDRUG B\r\nGRAMS\r\n"
    "SEX\r\nMALE\r\nFEMALE\r\nUNKNOWN\r\n";

// The 40-character header: RAT01, 06-15-87, 09:30:00, 25.3, selection 2,
// 30 minutes, 60 seconds, condition 3, observer ABC.
inline const std::string kHeader40 = "RAT01 061587 093000 0253 2 030 060 3 ABC";

// A header with other fields at the same positions.
inline std::string Header(const std::string& subject, const std::string& length = "030",
                          const std::string& interval = "060", char condition = '1',
                          const std::string& selection = " 1", const std::string& observer = "XYZ") {
  return subject + " 010288 140500 1200" + selection + " " + length + " " + interval + " " + condition + " " + observer;
}

// The values of one record: B frequencies, then B x I interval values (in
// hundredths of a second), one number a line.
inline std::string Values(int behaviours, int intervals, int seed = 1) {
  std::string text;
  for (int b = 1; b <= behaviours; ++b) text += std::to_string(b * seed) + "\r\n";
  for (int b = 1; b <= behaviours; ++b)
    for (int i = 1; i <= intervals; ++i) text += std::to_string((b * 100 + i) * seed % 6000) + "\r\n";
  return text;
}

inline std::string Record(const std::string& header, int behaviours = 2, int intervals = 30, int seed = 1) {
  return header + "\r\n" + Values(behaviours, intervals, seed);
}

}  // namespace vigilon::testing
