// Job 2 on the real binary: names, screens, the merged bytes, and a merged
// file that job 3 reads back.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/files/field_rules.h"
#include "tests/binary_run.h"
#include "tests/job_keys.h"
#include "tests/study_files.h"

namespace vigilon::testing {
namespace {

// Drives the merge on the real binary from scripted keystrokes and checks the bytes it writes, the
// screens it shows and its exit status. Each test gives RunBinary the keys and the starting files,
// then reads the resulting files and screens from the returned BinaryRun. This helper splits bytes
// into fields, so that the sources and the merged file can be compared field by field. One test
// feeds the merged file to a second run, whose report has to show the sessions in source order.
std::vector<std::string> FieldsOf(const std::string& bytes) {
  MemoryBytes in(bytes);
  std::vector<std::string> fields;
  while (!AtEndFrom(in)) fields.push_back(ReadTextFieldFrom(in));
  return fields;
}

TEST(Merge, FieldsBecomeLinesAndReadBackTheSame) {
  const std::string a = "12, 34\r\n  AB  \r\n\"SMITH, J\"\r\n\"  PADDED  \"\r\n\"TWO\r\nLINES\"\r\n";
  const std::string b = "LAST 1 2\r\n";
  BinaryRun run = RunBinary(MergeKeys({"A.DAT", "EMPTY.DAT", "B.DAT", "A.DAT"}),
                            {{"A.DAT", a}, {"B.DAT", b}, {"EMPTY.DAT", ""}, {"NEW.DAT", "OLD\r\n"}});
  EXPECT_EQ(run.status, 0) << run.err;
  // The comma splits 12, 34 into two lines, and the spaces around AB go. Quotes stay where a field
  // holds a comma, outer spaces or a line break.
  const std::string once = "12\r\n34\r\nAB\r\n\"SMITH, J\"\r\n\"  PADDED  \"\r\n\"TWO\r\nLINES\"\r\n";
  // NEW.DAT exists beforehand, so the merge adds after OLD instead of replacing it. EMPTY.DAT adds
  // no line, and A.DAT, named twice, is copied twice.
  EXPECT_EQ(run.files["NEW.DAT"], "OLD\r\n" + once + "LAST 1 2\r\n" + once);
  std::vector<std::string> expected = {"OLD"};
  for (const auto* source : {&a, &b, &a})
    for (const auto& field : FieldsOf(*source)) expected.push_back(field);
  EXPECT_EQ(FieldsOf(run.files["NEW.DAT"]), expected);
  EXPECT_EQ(run.screens.back().rows[3], At(20, "FILE MERGE COMPLETED."));
  // The message starts in column 20 and has 21 characters, hence 19 plain cells and 21 marked R.
  EXPECT_EQ(run.screens.back().colours[3], std::string(19, '.') + std::string(21, 'R'));
}

TEST(Merge, MergedDataFilesGiveTheSessionsOfBothInOrder) {
  std::map<std::string, std::string> files = {{"ONE.DAT", Record(kHeader40) + Record(Header("RAT02"), 2, 30, 2)},
                                              {"TWO.DAT", Record(Header("RAT03"), 2, 30, 3)},
                                              {"SPEC.DOC", kSpec2}};
  BinaryRun merged = RunBinary(MergeKeys({"ONE.DAT", "TWO.DAT"}, "ALL.DAT"), files);
  ASSERT_EQ(merged.status, 0) << merged.err;
  files["ALL.DAT"] = merged.files["ALL.DAT"];
  BinaryRun report = RunBinary("3\rY\r1\r\r\rN\rALL.DAT\r\rR.TXT\r\r", files);
  ASSERT_EQ(report.status, 0) << report.err;
  const std::string& text = report.files["R.TXT"];
  size_t rat01 = text.find("SUBJECT NAME: RAT01"), rat02 = text.find("SUBJECT NAME: RAT02"),
         rat03 = text.find("SUBJECT NAME: RAT03");
  // Only the last position is checked for npos: a missing RAT01 or RAT02 would be npos, the
  // largest size_t, and fail the comparisons below.
  ASSERT_NE(rat03, std::string::npos);
  EXPECT_LT(rat01, rat02);
  EXPECT_LT(rat02, rat03);
  // Three sessions of one page each, each filling its form.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 * 66);
  EXPECT_EQ(report.screens.back().rows[3], At(20, "END OF FILE."));
}

TEST(Merge, ScreensOfOneFileRowByRow) {
  BinaryRun run = RunBinary("2\rDATA1\r\rOUT.DAT\r\rB\rz\r", {{"DATA1", "X\r\n"}});
  EXPECT_EQ(run.status, 0) << run.err;
  const auto& s = run.screens;
  ASSERT_EQ(s.size(), 9u);
  EXPECT_EQ(s[2].rows[8], At(20, "FILE 2 =?"));
  EXPECT_EQ(s[3].rows[3], At(20, "NAME FOR NEW FILE?"));
  EXPECT_EQ(s[4].rows[6], At(12, "DRIVE TO SAVE OUT.DAT TO (ENTER FOR DEFAULT)?"));
  // Eleven blanks and the 14 characters before OUT.DAT make 25 plain cells, then come 7 for the
  // name, 5 for the text between and 5 for ENTER. Plain cells after the last marked one are not
  // listed.
  EXPECT_EQ(s[4].colours[6], std::string(25, '.') + std::string(7, 'H') + std::string(5, '.') + "RRRRR");
  const LoggedScreen& drive = s[5];
  EXPECT_EQ(drive.rows[3], At(20, "READY TO READ DATA1"));
  EXPECT_EQ(drive.colours[3], std::string(33, '.') + "RRRRR");
  EXPECT_EQ(drive.rows[4], "");
  EXPECT_EQ(drive.rows[5], At(12, "WHICH DRIVE IS IT ON (ENTER FOR DEFAULT)?"));
  EXPECT_EQ(drive.colours[5], std::string(33, '.') + "RRRRR");
  const LoggedScreen& ready = s[6];
  EXPECT_NE(ready.header.find("wait=key"), std::string::npos);
  EXPECT_EQ(ready.rows[0], "");
  EXPECT_EQ(ready.rows[1], At(20, "PRESS ENTER IF READY TO WRITE OUT.DAT"));
  EXPECT_EQ(ready.colours[1], std::string(25, '.') + "RRRRR" + std::string(19, '.') + "RRRRRRR");
  EXPECT_EQ(ready.rows[2], "");
  // A key other than Enter is ignored and not shown.
  EXPECT_EQ(s[7].rows, ready.rows);
  EXPECT_EQ(run.files["OUT.DAT"], "X\r\n");
}

TEST(Merge, LargeSourceIsCopiedWhole) {
  std::string big;
  for (int i = 0; i < 5000; ++i) big += std::to_string(i) + "\r\n";
  BinaryRun run = RunBinary(MergeKeys({"BIG.DAT"}), {{"BIG.DAT", big}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.files["NEW.DAT"], big);
}

TEST(Merge, NoNamesCreatesNothingAndTwentyNamesNeedNoEmptyAnswer) {
  BinaryRun none = RunBinary(MergeKeys({}));
  EXPECT_EQ(none.status, 0);
  // Uses count because indexing with [] would insert the name it is meant to find absent.
  EXPECT_EQ(none.files.count("NEW.DAT"), 0u);
  EXPECT_EQ(none.screens.back().rows[3], At(20, "FILE MERGE COMPLETED."));

  std::vector<std::string> names(20, "S.DAT");
  BinaryRun twenty = RunBinary(MergeKeys(names), {{"S.DAT", "A\r\n"}});
  EXPECT_EQ(twenty.status, 0) << twenty.err;
  std::string expected;
  for (int i = 0; i < 20; ++i) expected += "A\r\n";
  EXPECT_EQ(twenty.files["NEW.DAT"], expected);
}

}  // namespace
}  // namespace vigilon::testing
