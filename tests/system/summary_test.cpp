// The summary command on small hand-made files: groups, crossed groups, one
// group, a measure without values, a file that fails. Expected statistics
// are worked out here from the values the fixture stores.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/binary_run.h"
#include "tests/command_run.h"
#include "tests/study_files.h"

namespace vigilon::testing {
namespace {

// Sessions of 1 minute in 3 intervals of 20 s, two behaviours (GROOMING,
// REARING), condition c and menu selection s; behaviour 1 spends `a`
// hundredths in each of intervals 2 and 3 (frequency 2), behaviour 2
// nothing (frequency 0).
std::string Session(const std::string& subject, char condition, const std::string& selection, int a) {
  const std::string v = std::to_string(a);
  return Header(subject, "001", "020", condition, selection) + "\r\n2\r\n0\r\n0\r\n" + v + "\r\n" + v +
         "\r\n0\r\n0\r\n0\r\n";
}

// The CSV rows of a table as maps from column to text.
std::vector<std::map<std::string, std::string>> Rows(const std::string& csv) {
  std::vector<std::map<std::string, std::string>> rows;
  std::vector<std::string> names;
  std::istringstream lines(csv);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
    if (line.back() == ',') fields.emplace_back();
    if (names.empty()) {
      names = fields;
      continue;
    }
    std::map<std::string, std::string> row;
    for (size_t c = 0; c < names.size() && c < fields.size(); ++c) row[names[c]] = fields[c];
    rows.push_back(row);
  }
  return rows;
}

double Number(const std::string& text) { return std::stod(text); }

const std::string kData = Session("RAT01", '1', " 0", 1000) + Session("RAT02", '1', " 1", 2000) +
                          Session("RAT03", '2', " 0", 500) + Session("RAT04", '2', " 1", 700) +
                          Session("RAT05", '2', " 0", 900);

TEST(SummaryCommand, GroupsByConditionWithTheirStatisticsAndTests) {
  const CommandResult run =
      RunCommand("summary --quiet --by condition --measure total_s --measure mean_bout_s -o out A.DAT",
                 {.files = {{"SPEC.DOC", kSpec2}, {"A.DAT", kData}}});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto groups = Rows(run.files.at("out/groups.csv"));
  // 2 conditions x 2 behaviours x 2 measures.
  ASSERT_EQ(groups.size(), 8u);
  // SALINE: totals 20 and 40 s; DRUG A: 10, 14, 18 (2 x a hundredths).
  const std::map<std::string, std::vector<double>> totals = {{"SALINE", {20, 40}}, {"DRUG A", {10, 14, 18}}};
  for (const auto& row : groups) {
    SCOPED_TRACE(row.at("condition") + " " + row.at("behaviour") + " " + row.at("measure"));
    if (row.at("behaviour") == "2" && row.at("measure") == "mean_bout_s") {
      // Never occurred: no mean bout in any session, so no statistics.
      EXPECT_EQ(row.at("n"), "0");
      EXPECT_EQ(row.at("mean"), "");
      continue;
    }
    std::vector<double> values = totals.at(row.at("condition"));
    if (row.at("behaviour") == "2") values.assign(values.size(), 0.0);
    if (row.at("measure") == "mean_bout_s")
      for (double& v : values) v /= 2;  // frequency 2
    double sum = 0, squares = 0;
    for (double v : values) sum += v;
    const double mean = sum / static_cast<double>(values.size());
    for (double v : values) squares += (v - mean) * (v - mean);
    const double sd = std::sqrt(squares / static_cast<double>(values.size() - 1));
    EXPECT_EQ(row.at("n"), std::to_string(values.size()));
    EXPECT_NEAR(Number(row.at("mean")), mean, 1e-12);
    EXPECT_NEAR(Number(row.at("sd")), sd, 1e-12);
    EXPECT_NEAR(Number(row.at("sem")), sd / std::sqrt(static_cast<double>(values.size())), 1e-12);
    EXPECT_NEAR(Number(row.at("median")), values.size() == 2 ? mean : values[1], 1e-12);
    EXPECT_NEAR(Number(row.at("min")), values.front(), 1e-12);
    EXPECT_NEAR(Number(row.at("max")), values.back(), 1e-12);
  }
  const auto tests = Rows(run.files.at("out/tests.csv"));
  // Per behaviour and measure: Kruskal-Wallis, rank sum, Welch.
  ASSERT_EQ(tests.size(), 2u * 2 * 3);
  const auto& kruskal = tests[0];
  EXPECT_EQ(kruskal.at("method"), "Kruskal-Wallis rank sum test");
  EXPECT_EQ(kruskal.at("groups"), "2");
  EXPECT_EQ(kruskal.at("n"), "5");
  // Ranks of SALINE's 20 and 40 among 10, 14, 18, 20, 40: 4 and 5. H =
  // 12/(5*6) (2 (4.5 - 3)^2 + 3 (2 - 3)^2) = 3.
  EXPECT_NEAR(Number(kruskal.at("statistic")), 3.0, 1e-12);
  EXPECT_EQ(kruskal.at("df"), "1");
  EXPECT_EQ(tests[1].at("method"), "Wilcoxon rank sum test with continuity correction");
  EXPECT_EQ(tests[1].at("statistic"), "6");  // W: both of SALINE's above all 3 of DRUG A's
  EXPECT_EQ(tests[1].at("df"), "");
  EXPECT_EQ(tests[2].at("method"), "Welch Two Sample t-test");
  // Behaviour 2 took no time: every test says why instead of numbers.
  for (size_t t = 6; t < 9; ++t) {
    EXPECT_EQ(tests[t].at("statistic"), "") << t;
    EXPECT_NE(tests[t].at("reason"), "") << t;
  }
}

TEST(SummaryCommand, CrossedGroupsOneGroupAndTheTextTable) {
  const CommandSetup setup{.files = {{"SPEC.DOC", kSpec2}, {"A.DAT", kData}}};
  const CommandResult crossed =
      RunCommand("summary --quiet --by condition --by selection --measure frequency -o out A.DAT", setup);
  ASSERT_EQ(crossed.status, 0) << crossed.err;
  const auto rows = Rows(crossed.files.at("out/groups.csv"));
  // Groups in the order first met: SALINE/MALE, SALINE/FEMALE, DRUG A/MALE, DRUG A/FEMALE.
  ASSERT_EQ(rows.size(), 4u * 2);
  EXPECT_EQ(rows[0].at("condition") + "/" + rows[0].at("selection"), "SALINE/MALE");
  EXPECT_EQ(rows[3].at("condition") + "/" + rows[3].at("selection"), "DRUG A/FEMALE");
  EXPECT_EQ(rows[2].at("n"), "2");                                // RAT03 and RAT05
  EXPECT_EQ(Rows(crossed.files.at("out/tests.csv")).size(), 2u);  // Kruskal-Wallis only, for 4 groups

  // One group: all sessions, no tests; without -o the aligned text.
  const CommandResult one = RunCommand("summary --quiet --measure latency_s A.DAT", setup);
  ASSERT_EQ(one.status, 0) << one.err;
  std::istringstream text(one.out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u) << one.out;
  EXPECT_EQ(lines[0].substr(0, 9), "behaviour");
  EXPECT_NE(lines[1].find("GROOMING"), std::string::npos);
  EXPECT_NE(lines[1].find("latency_s"), std::string::npos);
  EXPECT_EQ(lines[1].find("GROOMING"), lines[0].find("behaviour_text"));  // aligned under its header
  EXPECT_NE(lines[1].find(" 20 "), std::string::npos) << lines[1];        // every latency 20 s
  // REARING never occurred: n 0 and nothing after it.
  EXPECT_EQ(lines[2].substr(lines[2].find("latency_s") + 9), "  0") << lines[2];
  // Numbers stand to the right: "20" ends where its header "median" ends.
  const size_t median = lines[0].find("median");
  EXPECT_EQ(lines[1].substr(median, 6), "    20") << lines[0] << "\n" << lines[1];

  // A key given twice is one grouping: one column, the same groups.
  const CommandResult twice =
      RunCommand("summary --quiet --by condition --by condition --measure frequency -o twice A.DAT", setup);
  ASSERT_EQ(twice.status, 0) << twice.err;
  const auto once = RunCommand("summary --quiet --by condition --measure frequency -o once A.DAT", setup);
  EXPECT_EQ(twice.files.at("twice/groups.csv"), once.files.at("once/groups.csv"));
}

TEST(SummaryCommand, AFailingFileIsToldAndAnExistingOutputRefused) {
  const CommandSetup setup{.files = {{"SPEC.DOC", kSpec2},
                                     {"A.DAT", kData},
                                     {"SHORT.DAT", Session("RAT09", '1', " 0", 100).substr(0, 60)},
                                     {"out/groups.csv", "kept"}}};
  const CommandResult run = RunCommand("summary --quiet --by condition -o fresh A.DAT SHORT.DAT MISSING.DAT", setup);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("SHORT.DAT: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("MISSING.DAT: "), std::string::npos) << run.err;
  // The failed files count in no group: the tables are those of A.DAT alone.
  const CommandResult alone = RunCommand("summary --quiet --by condition -o fresh A.DAT", setup);
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(run.files.at("fresh/groups.csv"), alone.files.at("fresh/groups.csv"));

  const CommandResult refused = RunCommand("summary --quiet -o out A.DAT", setup);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("give --force to replace it"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.files.at("out/groups.csv"), "kept");
  EXPECT_EQ(refused.files.count("out/tests.csv"), 0u);
  const CommandResult forced = RunCommand("summary --quiet --force -o out A.DAT", setup);
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.files.at("out/groups.csv").substr(0, 10), "behaviour,");
}

// The sessions' values wait on the disk, not in memory: where they cannot
// (the temporary folder full), the run fails, said as such, with no output
// and nothing left in the folder.
TEST(SummaryCommand, ValuesThatCannotWaitOnTheDiskFailTheRun) {
  SmallDisk disk(64 << 10);
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs";
  std::string big;
  for (int i = 0; i < 1200; ++i) big += Record(Header("B" + std::to_string(1000 + i)), 2, 30, i % 7 + 1);
  const CommandResult run =
      RunCommand("summary --spec SPEC.DOC -o OUT BIG.DAT",
                 {.files = {{"SPEC.DOC", kSpec2}, {"BIG.DAT", big}}, .before = "export TMPDIR='" + disk.Path() + "'"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(
      run.err.find(
          "summary: BIG.DAT: the sessions' values cannot wait in the temporary folder: No space left on device\n"),
      std::string::npos)
      << run.err;
  EXPECT_EQ(run.files.count("OUT/groups.csv"), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(disk.Path()));
}

}  // namespace
}  // namespace vigilon::testing
