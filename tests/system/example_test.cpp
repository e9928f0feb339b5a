// The example study in examples/ and the headless example, run as the
// README shows them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/binary_run.h"

namespace vigilon::testing {
namespace {

// The file's lines without their line ends.
void Lines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string line;
  std::istringstream split(text.str());
  while (std::getline(split, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
}

// The number after `label` in the printout.
double NumberAfter(const std::string& printout, const std::string& label) {
  size_t at = printout.find(label);
  if (at == std::string::npos) return -1;
  return std::strtod(printout.c_str() + at + label.size(), nullptr);
}

TEST(ExampleStudy, FirstRunPrintsTwoSessionsAndTheSequence) {
  const std::string examples = std::string(VIGILON_SOURCE_DIR) + "/examples";
  BinaryRun run = RunBinary("1\rY\r1\rA\r\rY\rrats.dat\rA\r\rY\rY\rY\r", {}, "--drive A=" + examples);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_FALSE(run.screens.empty());
  EXPECT_TRUE(run.screens.back().Shows("END OF FILE."));
  const std::string& printout = run.files["LPT1.TXT"];
  EXPECT_EQ(printout.find("SUBJECT NAME: RAT01"), std::string::npos);
  EXPECT_NE(printout.find("SUBJECT NAME: RAT02"), std::string::npos);
  ASSERT_NE(printout.find("SUBJECT NAME: RAT03"), std::string::npos);
  EXPECT_NE(printout.find("SUBJECT SEX: MALE"), std::string::npos);

  // The totals of RAT03, summed here from the data file: a header line, 3
  // frequencies, then 10 interval values (hundredths of a second) for each
  // of the 3 behaviours.
  std::vector<std::string> lines;
  Lines(examples + "/RATS.DAT", lines);
  constexpr size_t kRecordLines = 1 + 3 + 3 * 10;
  ASSERT_GE(lines.size(), 3 * kRecordLines);
  const size_t rat03 = 2 * kRecordLines;
  ASSERT_EQ(lines[rat03].substr(0, 5), "RAT03");
  const std::string report = printout.substr(printout.find("SUBJECT NAME: RAT03"));
  const char* behaviours[] = {"GROOMING", "REARING", "RESTING"};
  for (int b = 0; b < 3; ++b) {
    double total = 0;
    for (int i = 0; i < 10; ++i) total += std::atof(lines[rat03 + 4 + static_cast<size_t>(b * 10 + i)].c_str()) / 100;
    EXPECT_NEAR(NumberAfter(report, std::string("TOTAL TIME SPENT ") + behaviours[b] + " ="), total, 0.005)
        << behaviours[b];
    EXPECT_EQ(NumberAfter(report, std::string("FREQUENCY OF ") + behaviours[b] + " ="),
              std::atof(lines[rat03 + 1 + static_cast<size_t>(b)].c_str()))
        << behaviours[b];
  }

  // The sequence section: every pair after the last record, in order.
  const std::string sequence = printout.substr(printout.find("BEHAVIOR SEQUENCE DATA"));
  size_t from = 0;
  for (size_t line = 3 * kRecordLines; line < lines.size(); ++line) {
    std::istringstream pair(lines[line]);
    int subject = 0, behaviour = 0;
    pair >> subject >> behaviour;
    std::string entry = std::to_string(subject) + "       " + behaviours[behaviour - 1];
    size_t at = sequence.find(entry, from);
    ASSERT_NE(at, std::string::npos) << entry;
    from = at + entry.size();
  }
}

// The README's headless example: 7 is refused, 2 chooses the merge, and the
// keys run out at the merge dialogue's first question.
TEST(ExampleStudy, HeadlessExampleEndsOnTheMergesFirstQuestion) {
  BinaryRun run = RunBinary("7\r2\r");
  EXPECT_EQ(run.status, 3);
  ASSERT_FALSE(run.screens.empty());
  EXPECT_EQ(run.screens.back().rows[6], At(20, "FILE 1 =?"));
  EXPECT_NE(run.out.find("FILE 1 =?"), std::string::npos);
  EXPECT_NE(run.err.find("the keys ran out while the program waited for input"), std::string::npos);
}

}  // namespace
}  // namespace vigilon::testing
