// The export tables through the real binary's export command: the wide
// table's columns from the first study, a file of another study failing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/tables/table_builder.h"
#include "tests/command_run.h"
#include "tests/study_files.h"

namespace vigilon::testing {
namespace {

// The export's wide table over files of two studies: the first file added
// names its columns (in the columns table);
// a file whose study has other behaviours fails and is in no table.
TEST(WideTable, ItsColumnsComeFromTheFirstStudyAndAFileOfAnotherFails) {
  const std::string a = Record(Header("RAT01", "001", "030"), 2, 2) + Record(Header("RAT02", "001", "030"), 2, 2);
  const std::string other = "2\r\nGROOMING\r\nSNIFFING\r\n1\r\n30\r\n1\r\n1\r\nSALINE\r\nGRAMS\r\nSEX\r\nMALE\r\n";
  const CommandSetup setup{.files = {{"a/SPEC.DOC", kSpec2},
                                     {"a/A.DAT", a},
                                     {"b/SPEC.DOC", other},
                                     {"b/B.DAT", Record(Header("RAT03", "001", "030"), 2, 2)},
                                     {"c/SPEC.DOC", kSpec2},
                                     {"c/C.DAT", Record(Header("RAT04", "001", "030"), 2, 2)}}};
  const CommandResult run = RunCommand("export --quiet -o out a/A.DAT b/B.DAT c/C.DAT", setup);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("b/B.DAT: its study's behaviours differ from those of the wide table's columns, from "
                         "a/A.DAT's study"),
            std::string::npos)
      << run.err;
  auto lines = [&](const std::string& name) {
    std::vector<std::string> found;
    const std::string& text = run.files.at("out/" + name);
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      found.push_back(text.substr(start, end - start));
    return found;
  };
  const std::vector<std::string> wide = lines("wide.csv"), sessions = lines("sessions.csv");
  ASSERT_EQ(wide.size(), 4u);  // the header and RAT01, RAT02, RAT04
  EXPECT_EQ(wide[0].substr(wide[0].find("intervals,")),
            "intervals,grooming_total_s,grooming_frequency,grooming_share_of_test,grooming_rate_per_min,"
            "grooming_mean_bout_s,grooming_intervals_present,grooming_share_of_intervals,grooming_latency_s,"
            "rearing_total_s,rearing_frequency,rearing_share_of_test,rearing_rate_per_min,rearing_mean_bout_s,"
            "rearing_intervals_present,rearing_share_of_intervals,rearing_latency_s");
  ASSERT_EQ(sessions.size(), 4u);
  for (size_t r = 1; r < 4; ++r) EXPECT_EQ(wide[r].substr(0, sessions[r].size() + 1), sessions[r] + ",") << r;
  const std::vector<std::string> columns = lines("columns.csv");
  ASSERT_EQ(columns.size(), 1u + 2 * measures::kMeasureCount);
  EXPECT_EQ(columns[0], "column,behaviour,behaviour_text,measure");
  EXPECT_EQ(columns[1], "grooming_total_s,1,GROOMING,total_s");
  EXPECT_EQ(columns[16], "rearing_latency_s,2,REARING,latency_s");
}

}  // namespace
}  // namespace vigilon::testing
