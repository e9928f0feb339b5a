#pragma once
// Generated study files for the benchmarks: a specification file with nine
// behaviours and data files of 120-interval session records, as the
// observation programs write them, and one of a record with a very long
// header line.

#include <cstddef>
#include <string>

namespace vigilon::bench {

constexpr int kBehaviours = 9;
constexpr int kIntervals = 120;  // a 60-minute test at 30-second intervals

struct DataFileSize {
  size_t bytes = 0;
  int records = 0;
};

// A fresh directory under /tmp, removed with everything in it at the end.
struct ScratchDir {
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string path;
};

// The size of a file, 0 when it is missing.
size_t FileBytes(const std::string& path);

// Whether two files hold the same bytes (false when either is missing).
bool SameBytes(const std::string& a, const std::string& b);

// SPEC.DOC for the generated data files.
void WriteSpecFile(const std::string& path);

// Session records until the file holds at least `bytes` bytes, or exactly
// `records` records when that is given instead. The values follow from the
// seed.
DataFileSize WriteDataFile(const std::string& path, size_t bytes, unsigned seed, int records = 0);

// `records` short session records (a 1-minute test of one 60-second
// interval), each of another subject (five letters and digits): as many
// groups as sessions, for a summary by subject or a plot of each session.
DataFileSize WriteManySubjectsFile(const std::string& path, int records, unsigned seed);

// One session record whose header line is `lineBytes` long, CR LF included
// (the characters between the condition and the observer, which no job
// reads, fill it), with values as WriteDataFile writes them. Gives the
// file's size.
size_t WriteLongHeaderFile(const std::string& path, size_t lineBytes, unsigned seed);

}  // namespace vigilon::bench
