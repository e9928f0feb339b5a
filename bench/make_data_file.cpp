// Writes the benchmarks' study files for a manual run:
//   make_data_file DIR RECORDS   (SPEC.DOC and DATA.DAT in DIR)

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bench/data_files.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_data_file DIR RECORDS\n");
    return 2;
  }
  try {
    const std::string dir = argv[1];
    vigilon::bench::WriteSpecFile(dir + "/SPEC.DOC");
    auto size = vigilon::bench::WriteDataFile(dir + "/DATA.DAT", 0, 1, std::atoi(argv[2]));
    std::printf("%s/DATA.DAT: %d records, %zu bytes\n", dir.c_str(), size.records, size.bytes);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_data_file: %s\n", failure.what());
    return 1;
  }
  return 0;
}
