// The session report printed by the real binary: every header at the top
// of a form over many sessions, the sequence section, and the printer
// targets (a file, a pipe, a device that cannot be opened).

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/binary_run.h"
#include "tests/report_lines.h"
#include "tests/study_files.h"

namespace vigilon::testing {
namespace {

TEST(Report, ThirtyFiveBehavioursOverSessionsKeepEveryHeaderAtTheTopOfAForm) {
  std::string spec = "35\r\n";
  for (int b = 1; b <= 35; ++b) spec += "BEHAVIOUR " + std::to_string(b) + "\r\n";
  spec += "30\r\n60\r\n0\r\n0\r\nG\r\n";
  std::string data;
  const int intervals[] = {30, 35, 70, 1};
  const char* lengths[] = {"030", "035", "070", "001"};
  for (int s = 0; s < 4; ++s)
    data += Header("RAT0" + std::to_string(s), lengths[s]) + "\r\n" + Values(35, intervals[0], s + 1);
  // Every record of a file is read with the first record's 30 intervals.
  for (const char* job : {"3", "1"}) {
    std::string keys =
        std::string(job) + "\rY\r3\rS35.DOC\rB\r\rN\rD.DAT\rB\r" + (job[0] == '3' ? "R.TXT\rB\r" : "") + "\r";
    BinaryRun run = RunBinary(keys, {{"S35.DOC", spec}, {"D.DAT", data}}, "--printer LPT1.TXT");
    EXPECT_EQ(run.status, 0) << run.err;
    auto lines = Lines(run.files[job[0] == '3' ? "R.TXT" : "LPT1.TXT"]);
    ASSERT_EQ(lines.size() % 66, 0u) << job;
    int headers = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind("   SUBJECT NAME:", 0) == 0) {
        EXPECT_EQ(i % 66, 0u) << job << " line " << i;
        ++headers;
      }
    }
    // Per session: 4 blocks of one page each, and the summary's 35 entries on 4 pages.
    EXPECT_EQ(headers, 4 * 8) << job;
    EXPECT_EQ(lines.size(), 66u * 4 * 8) << job;
  }
}

// The sequence section: keys for job 1 with SPEC.DOC, printing no record and
// answering Y to the sequence question.
BinaryRun RunSequence(const std::string& data) {
  return RunBinary("1\rY\r1\rB\r\r\rD.DAT\rB\rN\rY\r", {{"SPEC.DOC", kSpec2}, {"D.DAT", data}}, "--printer LPT1.TXT");
}

TEST(SequenceSection, OneEntryAndItsFill) {
  BinaryRun run = RunSequence(Record(kHeader40) + "01 1\r\n");
  EXPECT_EQ(run.status, 0) << run.err;
  auto lines = Lines(run.files["LPT1.TXT"]);
  ASSERT_EQ(lines.size(), 66u);
  EXPECT_EQ(lines[0], "   BEHAVIOR SEQUENCE DATA");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], Pad("   SUBJECT", 15) + "BEHAVIOR");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], Pad("      01", 15) + "GROOMING");
  for (size_t i = 5; i < 66; ++i) EXPECT_EQ(lines[i], "");
  EXPECT_NE(run.err.find("printed output went to"), std::string::npos);
}

TEST(SequenceSection, EntriesFormsAndLimits) {
  // The first entry, then pairs: subject 2 behaviour 2, subject 12 behaviour
  // 0, a seven-digit subject, a behaviour without a slot, and a last subject
  // without a behaviour.
  BinaryRun run = RunSequence(Record(kHeader40) + "01 1\r\n2 2\r\n12 0\r\n1234567 1\r\n5 99\r\n7\r\n");
  auto lines = Lines(run.files["LPT1.TXT"]);
  ASSERT_EQ(lines.size(), 66u);
  EXPECT_EQ(lines[5], Pad("      2", 15) + "REARING");
  EXPECT_EQ(lines[6], Pad("      12", 15));
  EXPECT_EQ(lines[7], Pad("      1234567", 29) + "GROOMING");
  EXPECT_EQ(lines[8], Pad("      5", 15) + " 99 ");
  EXPECT_EQ(lines[9], Pad("      7", 15) + " 99 ");
  EXPECT_EQ(lines[10], "");

  // 59 entries fill a form to 63 lines: closed with 3 lines, nothing after.
  std::string pairs;
  for (int i = 1; i < 59; ++i) pairs += std::to_string(i) + " 1\r\n";
  run = RunSequence(Record(kHeader40) + "01 1\r\n" + pairs);
  lines = Lines(run.files["LPT1.TXT"]);
  ASSERT_EQ(lines.size(), 66u);
  EXPECT_EQ(lines[62], Pad("      58", 15) + "GROOMING");
  EXPECT_EQ(lines[63], "");

  // More than 1000 pairs: 1000 are printed, then a heading with no entries,
  // on a form of its own.
  pairs.clear();
  for (int i = 1; i <= 1005; ++i) pairs += std::to_string(i) + " 2\r\n";
  run = RunSequence(Record(kHeader40) + "01 1\r\n" + pairs);
  lines = Lines(run.files["LPT1.TXT"]);
  ASSERT_EQ(lines.size() % 66, 0u);
  int entries = 0;
  for (const auto& line : lines) entries += line.find("REARING") != std::string::npos;
  EXPECT_EQ(entries, 1000);
  const size_t lastForm = lines.size() - 66;
  EXPECT_EQ(lines[lastForm], "   BEHAVIOR SEQUENCE DATA");
  for (size_t i = lastForm + 4; i < lines.size(); ++i) EXPECT_EQ(lines[i], "");
}

TEST(SequenceSection, EmptyStartLineAtTheEndOfTheFile) {
  BinaryRun run = RunSequence(Record(kHeader40));
  auto lines = Lines(run.files["LPT1.TXT"]);
  ASSERT_EQ(lines.size(), 66u);
  EXPECT_EQ(lines[4], std::string(14, ' '));
}

TEST(PrinterTargets, PipeFileAndMissingDevice) {
  const std::string keys = "1\rY\r1\rB\r\rN\rD.DAT\rB\r\r";
  const std::map<std::string, std::string> files = {{"SPEC.DOC", kSpec2}, {"D.DAT", Record(kHeader40)}};
  BinaryRun toFile = RunBinary(keys, files);  // the default: LPT1.TXT here
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(std::count(toFile.files["LPT1.TXT"].begin(), toFile.files["LPT1.TXT"].end(), '\n'), 66);

  BinaryRun piped = RunBinary(keys, files, "--printer '|cat > piped.txt'");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.files["piped.txt"], toFile.files["LPT1.TXT"]);
  EXPECT_EQ(piped.err.find("printed output went to"), std::string::npos);

  // A printer that cannot be opened (a folder): the printer stop.
  std::map<std::string, std::string> withFolder = files;
  withFolder["lptdir/keep"] = "";
  BinaryRun missing = RunBinary(keys, withFolder, "--printer lptdir");
  EXPECT_EQ(missing.status, 3);  // waits at the printer stop until the keys run out
  const LoggedScreen& stop = missing.screens.back();
  EXPECT_NE(stop.header.find("wait=end"), std::string::npos);
  EXPECT_EQ(stop.rows[2], At(20, "PRINTER NOT READY."));
  EXPECT_EQ(stop.colours[2], std::string(19, '.') + std::string(18, 'F'));
  EXPECT_EQ(stop.rows[4], At(20, "PRESS ENTER TO RESUME WHEN READY."));
  EXPECT_NE(missing.screens[missing.screens.size() - 2].header.find("wait=poll"), std::string::npos);
}

}  // namespace
}  // namespace vigilon::testing
