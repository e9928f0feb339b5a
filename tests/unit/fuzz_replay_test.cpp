// Every input kept for the fuzzers (the hand-made seeds and each input a
// fuzzer ever found failing) runs through its target on every test run.

#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "fuzz/fuzz_targets.h"

namespace vigilon::testing {
namespace {

TEST(FuzzCorpus, EveryKeptInputRunsCleanly) {
  const std::map<std::string, std::function<void(std::string_view)>> targets = {
      {"fields", fuzz::FieldReaders}, {"spec_file", fuzz::SpecificationFile},
      {"data_file", fuzz::DataFile},  {"job3", fuzz::WholeJob3},
      {"typing", fuzz::Typing},       {"numbers", fuzz::NumberFormats},
      {"render", fuzz::Render}};
  int inputs = 0;
  for (const auto& [name, target] : targets) {
    const std::string dir = std::string(VIGILON_SOURCE_DIR) + "/tests/fuzz_corpus/" + name;
    DIR* d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr) << dir;
    while (dirent* entry = readdir(d)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream in(dir + "/" + entry->d_name, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), {});
      SCOPED_TRACE(name + "/" + entry->d_name);
      target(bytes);
      ++inputs;
    }
    closedir(d);
  }
  EXPECT_GE(inputs, 13);
}

}  // namespace
}  // namespace vigilon::testing
