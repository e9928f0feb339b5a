/*
 * Generates study files in text form for timing runs and gives the small file helpers that go with
 * them. A scratch directory owns the place the files can live in. Each data writer seeds its own
 * generator, builds a header line and then the value lines, and writes in binary mode so that the
 * CR LF pairs and byte counts stay as built. Two of the writers share one routine for the
 * 120-interval values, whose shape has to agree with the specification file. Failures the writers
 * detect are thrown as exceptions.
 */
#include "bench/data_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

namespace vigilon::bench {

ScratchDir::ScratchDir() {
  char name[] = "/tmp/vigilon-bench-XXXXXX";
  // mkdtemp replaces the X's in place, so the name has to be a writable array and is copied to
  // path only afterwards.
  if (!mkdtemp(name)) throw std::runtime_error("cannot make a scratch directory");
  path = name;
}

ScratchDir::~ScratchDir() {
  // With an error code, a removal that fails is ignored instead of throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

size_t FileBytes(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
}

bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
  if (!first || !second) return false;
  std::vector<char> x(1 << 16), y(1 << 16);
  while (true) {
    first.read(x.data(), static_cast<std::streamsize>(x.size()));
    second.read(y.data(), static_cast<std::streamsize>(y.size()));
    // The counts are compared first, because bytes past gcount are left from an earlier block. A
    // file of 70,000 bytes gives 65,536, then 4,464, then 0, which ends the loop; two empty files
    // are equal at once.
    if (first.gcount() != second.gcount() || !std::equal(x.begin(), x.begin() + first.gcount(), y.begin()))
      return false;
    if (first.gcount() == 0) return true;
  }
}

void WriteSpecFile(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << kBehaviours << "\r\n";
  // The constant sizes the array and is also the count written above, so names and constant change
  // together: a tenth name would not compile, and a missing one would leave a null pointer.
  const char* behaviours[kBehaviours] = {"GROOMING", "REARING", "SNIFFING", "RESTING", "EATING",
                                         "DRINKING", "WALKING", "DIGGING",  "FREEZING"};
  for (const char* behaviour : behaviours) out << behaviour << "\r\n";
  // 60 minutes in 30-second intervals make the 120 of kIntervals, and the headers of the session
  // records repeat both numbers.
  out << "60\r\n30\r\n3\r\n3\r\nSALINE\r\nDRUG A\r\nDRUG B\r\nGRAMS\r\nSEX\r\nMALE\r\nFEMALE\r\nUNKNOWN\r\n";
  if (!out) throw std::runtime_error("cannot write " + path);
}

namespace {

// A record's frequencies and interval values, as WriteDataFile writes them.
// A frequency is at least the behaviour's runs of intervals with time, as
// an observation program counts them: the files are good ones.
void AppendValues(std::mt19937& random, std::string& text) {
  unsigned frequencies[kBehaviours];
  for (unsigned& frequency : frequencies) frequency = static_cast<unsigned>(random() % 60);
  // Hundredths of a second spent in each behaviour per 30-second interval.
  std::string values;
  for (int b = 0; b < kBehaviours; ++b) {
    unsigned runs = 0;
    bool before = false;
    for (int i = 0; i < kIntervals; ++i) {
      const auto value = static_cast<unsigned>(random() % 3001);
      // Counts only the step from zero to nonzero: 0, 5, 7, 0, 3 has two runs.
      runs += value > 0 && !before;
      before = value > 0;
      values += std::to_string(value) + "\r\n";
    }
    // The runs are known only after the values are drawn, so the values wait in their own string
    // while the frequencies go out first.
    frequencies[b] = std::max(frequencies[b], runs);
  }
  for (unsigned frequency : frequencies) text += std::to_string(frequency) + "\r\n";
  text += values;
}

}  // namespace

DataFileSize WriteDataFile(const std::string& path, size_t bytes, unsigned seed, int records) {
  std::mt19937 random(seed);
  std::string text;
  DataFileSize size;
  std::ofstream out(path, std::ios::binary);
  char header[64];
  // A positive record count overrides the byte target. Otherwise whole records are written until
  // the target is reached, so the last one may pass it.
  while (records > 0 ? size.records < records : size.bytes < bytes) {
    ++size.records;
    // Subject, date, time, weight, selection, 60 minutes, 30 seconds,
    // condition, observer.
    std::snprintf(header, sizeof header, "R%04d 061587 093000 %04u %u 060 030 %u ABC\r\n", size.records % 10000,
                  200 + static_cast<unsigned>(random() % 200), static_cast<unsigned>(random() % 3),
                  1 + static_cast<unsigned>(random() % 3));
    text = header;
    AppendValues(random, text);
    out << text;
    size.bytes += text.size();
  }
  if (!out) throw std::runtime_error("cannot write " + path);
  return size;
}

DataFileSize WriteManySubjectsFile(const std::string& path, int records, unsigned seed) {
  std::mt19937 random(seed);
  std::ofstream out(path, std::ios::binary);
  DataFileSize size;
  const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text;
  while (size.records < records) {
    std::string subject(5, '0');
    // Writes the record's index in base 36 from the right: 35 becomes 0000Z and 37 becomes 00011.
    // Names stay distinct up to 36^5 records.
    for (int n = size.records++, at = 4; at >= 0; --at, n /= 36) subject[static_cast<size_t>(at)] = digits[n % 36];
    char header[64];
    std::snprintf(header, sizeof header, "%s 061587 093000 %04u %u 001 060 %u ABC\r\n", subject.c_str(),
                  200 + static_cast<unsigned>(random() % 200), static_cast<unsigned>(random() % 3),
                  1 + static_cast<unsigned>(random() % 3));
    text = header;
    // Frequencies, then each behaviour's hundredths in its one interval.
    unsigned values[kBehaviours];
    for (unsigned& value : values) value = static_cast<unsigned>(random() % 6001);
    // A behaviour with no time gets frequency 0, any other 1 to 5.
    for (unsigned value : values) text += std::to_string(value > 0 ? 1 + random() % 5 : 0) + "\r\n";
    for (unsigned value : values) text += std::to_string(value) + "\r\n";
    out << text;
    size.bytes += text.size();
  }
  if (!out) throw std::runtime_error("cannot write " + path);
  return size;
}

size_t WriteLongHeaderFile(const std::string& path, size_t lineBytes, unsigned seed) {
  std::mt19937 random(seed);
  const std::string start = "R0001 061587 093000 0250 1 060 030 2 ";
  const std::string end = " ABC\r\n";
  // Checked before the file is opened, and before the unsigned subtraction below, which would
  // wrap. The fixed parts take 37 + 6 bytes, so 43 is the shortest line and has no filler.
  if (lineBytes < start.size() + end.size()) throw std::invalid_argument("a header line that short is not long");
  std::ofstream out(path, std::ios::binary);
  out << start;
  // The unread characters between the condition and the observer, a MiB at a time.
  const std::string filler(1 << 20, '-');
  for (size_t left = lineBytes - start.size() - end.size(); left > 0;) {
    const size_t piece = std::min(left, filler.size());
    out.write(filler.data(), static_cast<std::streamsize>(piece));
    left -= piece;
  }
  std::string text = end;
  AppendValues(random, text);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
  return FileBytes(path);
}

}  // namespace vigilon::bench
