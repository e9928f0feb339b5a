// Writes the benchmarks' study files for a manual run:
//   make_data_file DIR RECORDS            (SPEC.DOC and DATA.DAT in DIR)
//   make_data_file DIR RECORDS subjects   (SPEC.DOC and SUBJECTS.DAT: short
//                                          sessions, each of its own subject)

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "bench/data_files.h"

int main(int argc, char** argv) {
  const bool subjects = argc == 4 && std::strcmp(argv[3], "subjects") == 0;
  if (argc != 3 && !subjects) {
    std::fprintf(stderr, "usage: make_data_file DIR RECORDS [subjects]\n");
    return 2;
  }
  try {
    const std::string dir = argv[1];
    vigilon::bench::WriteSpecFile(dir + "/SPEC.DOC");
    const std::string path = dir + (subjects ? "/SUBJECTS.DAT" : "/DATA.DAT");
    const int records = std::atoi(argv[2]);
    auto size = subjects ? vigilon::bench::WriteManySubjectsFile(path, records, 1)
                         : vigilon::bench::WriteDataFile(path, 0, 1, records);
    std::printf("%s: %d records, %zu bytes\n", path.c_str(), size.records, size.bytes);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_data_file: %s\n", failure.what());
    return 1;
  }
  return 0;
}
