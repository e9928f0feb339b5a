#pragma once
// The summary a run ends with, on standard error, from either front end:
// files, sessions read, sessions reported, bytes written and where.

#include <cstdint>
#include <string>

#include "engine/text/counted.h"

namespace vigilon {

struct RunSummary {
  long files = 0;
  long failedFiles = 0;
  long sessionsRead = 0;
  long sessionsReported = 0;
  std::uint64_t bytesWritten = 0;
  std::string where;  // "R.PRN (new)", "R.PRN (appended)", "standard output", "the printer LPT1.TXT"
};

// "3 files (1 failed), 42 sessions read, 40 reported, 123456 bytes written to R.PRN (new)"
inline std::string SummaryLine(const RunSummary& s) {
  std::string line = Counted(s.files, "file", "files");
  if (s.failedFiles > 0) line += " (" + std::to_string(s.failedFiles) + " failed)";
  line += ", " + Counted(s.sessionsRead, "session", "sessions") + " read, " + std::to_string(s.sessionsReported) +
          " reported, " + Counted(static_cast<long long>(s.bytesWritten), "byte", "bytes") + " written";
  if (!s.where.empty()) line += " to " + s.where;
  return line;
}

}  // namespace vigilon
