#pragma once
// Keys for the menu's jobs that the in-process tests and the tests of the
// real binary both type.

#include <string>
#include <vector>

namespace vigilon::testing {

// Keys for job 2: the names, the new file NEW.DAT on the default drive, then
// for every file the default drive and Enter before writing.
inline std::string MergeKeys(const std::vector<std::string>& names, const std::string& target = "NEW.DAT") {
  std::string keys = "2\r";
  for (const auto& name : names) keys += name + "\r";
  if (names.size() < 20) keys += "\r";
  keys += target + "\r\r";
  for (size_t i = 0; i < names.size(); ++i) keys += "\r\r";
  return keys;
}

// Job 1 on the specification-file road with SPEC.DOC on drive B, no hidden
// condition, stopping at each record, data file RATS.DAT on drive B.
inline const std::string kJob1ToData = "1\rY\r1\rB\r\r\rRATS.DAT\rB\r";

}  // namespace vigilon::testing
