// Job 2 end to end: names, screens, the merged bytes, failures.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/files/field_rules.h"
#include "engine/merge/clean_lines.h"
#include "engine/merge/merge_copy.h"
#include "tests/binary_run.h"
#include "tests/study_files.h"
#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

// Keys for job 2: the names, the new file NEW.DAT on the default drive, then
// for every file the default drive and Enter before writing.
std::string MergeKeys(const std::vector<std::string>& names, const std::string& target = "NEW.DAT") {
  std::string keys = "2\r";
  for (const auto& name : names) keys += name + "\r";
  if (names.size() < 20) keys += "\r";
  keys += target + "\r\r";
  for (size_t i = 0; i < names.size(); ++i) keys += "\r\r";
  return keys;
}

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
  const std::string once = "12\r\n34\r\nAB\r\n\"SMITH, J\"\r\n\"  PADDED  \"\r\n\"TWO\r\nLINES\"\r\n";
  EXPECT_EQ(run.files["NEW.DAT"], "OLD\r\n" + once + "LAST 1 2\r\n" + once);
  std::vector<std::string> expected = {"OLD"};
  for (const auto* source : {&a, &b, &a})
    for (const auto& field : FieldsOf(*source)) expected.push_back(field);
  EXPECT_EQ(FieldsOf(run.files["NEW.DAT"]), expected);
  EXPECT_EQ(run.screens.back().rows[3], At(20, "FILE MERGE COMPLETED."));
  EXPECT_EQ(run.screens.back().colours[3], std::string(19, '.') + std::string(21, 'R'));
}

// The fast copy of clean lines (64 bytes at a time) against the field by
// field copy, with each thing that makes a line unclean at every place of
// a stretch that crosses block boundaries.
TEST(Merge, FastCopyOfCleanLinesEqualsTheFieldByFieldCopy) {
  std::string clean;
  for (int i = 0; clean.size() < 400; ++i) clean += std::to_string(i * 37 % 5000) + (i % 7 == 0 ? " 12" : "") + "\r\n";
  auto fieldByField = [](const std::string& source) {
    std::string lines;
    MemoryBytes in(source);
    while (!AtEndFrom(in)) lines += MergedLine(ReadTextFieldFrom(in)) + "\r\n";
    return lines;
  };
  auto fast = [](const std::string& source) {
    std::string lines;
    ForEachMergedBatch(source, [&](std::string_view batch) { lines += batch; });
    return lines;
  };
  ASSERT_EQ(fast(clean), clean);
  std::vector<BlockScan> scans = {BlockScan::None, BlockScan::Sse2};
  if (BestBlockScan() == BlockScan::Avx2) scans.push_back(BlockScan::Avx2);
  int compared = 0;
  for (const std::string& unclean :
       std::vector<std::string>{",", "\"", "\t", std::string(1, '\0'), "\n", "\r", " \r\n", "\r\n "}) {
    for (size_t at = 100; at < 300; ++at) {
      std::string source = clean;
      source.insert(at, unclean);
      EXPECT_EQ(fast(source), fieldByField(source)) << "at " << at;
      // A change is seen exactly when the merged bytes are not the source's.
      const MergeChanges changes = ForEachMergedBatch(source, [](std::string_view) {});
      EXPECT_EQ(changes.lines == 0, fast(source) == source) << "at " << at << ": " << changes.lines;
      for (BlockScan scan : scans)
        EXPECT_EQ(CleanLinesLength(source, scan), CleanLinesLength(source, BlockScan::None)) << "at " << at;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 8 * 200);

  // Clean lines go over a window at a time: lines that cross from one window
  // to the next, and an unclean line right at the edge.
  std::string big;
  while (big.size() < 600 * 1024) big += clean;
  ASSERT_EQ(fast(big), big);
  for (size_t at : {256 * 1024 - 3, 256 * 1024 - 1, 256 * 1024, 256 * 1024 + 2}) {
    std::string source = big;
    source.insert(at, "\"Q, R\"");
    EXPECT_EQ(fast(source), fieldByField(source)) << "at " << at;
  }
}

// What the copy changed: how many lines, and the first with what it gave.
TEST(Merge, TheCopyTellsTheLinesItChanged) {
  struct Case {
    std::string source;
    long lines;
    size_t firstLine;
    std::string before, after;
  };
  const std::string line = "RAT01 061587\r\n";
  const std::string longLine(200, 'x');
  for (const Case& c : std::vector<Case>{
           {line + line, 0, 0, "", ""},
           {"", 0, 0, "", ""},
           {line + "12, 34\r\n" + line + "5,6,7\r\n", 2, 2, "12, 34\r\n", "12\r\n34\r\n"},
           {line + "  AB  \r\n", 1, 2, "  AB  \r\n", "AB\r\n"},
           {"\"AB\"\r\n\"A, B\"\r\n", 1, 1, "\"AB\"\r\n", "AB\r\n"},  // a quote it needs stays
           {line + std::string("A\0B\r\n", 5), 1, 2, std::string("A\0B\r\n", 5), "AB\r\n"},
           {"A\nB\n", 2, 1, "A\n", "A\r\n"},
           {line + "END", 1, 2, "END", "END\r\n"},
           {line + longLine + ",\r\n", 1, 2, longLine.substr(0, MergeChanges::kShown),
            longLine.substr(0, MergeChanges::kShown)},
       }) {
    std::string merged;
    const MergeChanges changes = ForEachMergedBatch(c.source, [&](std::string_view lines) { merged += lines; });
    EXPECT_EQ(changes.lines, c.lines) << c.source;
    EXPECT_EQ(changes.firstLine, c.firstLine) << c.source;
    EXPECT_EQ(changes.before, c.before) << c.source;
    EXPECT_EQ(changes.after, c.after) << c.source;
  }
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

TEST(Merge, ReadingAndWritingMessagesNameTheDrive) {
  // A failing read and a failing write leave the two messages on the screen
  // above the trap's lines.
  ProgramRig rig;
  rig.fs.files["B:DATA1"] = "X\r\n";
  rig.fs.faults.FailNth(Op::Read, 1, ErrorCode::DeviceIoError);
  rig.fs.faults.FailNth(Op::Write, 1, ErrorCode::DiskFull);
  rig.keys.Type("2\rDATA1\r\rNEW\r\rB\rY\ry\r");
  EXPECT_EQ(rig.Run(), 0);
  ASSERT_EQ(rig.recorder.screens.size(), 10u);
  EXPECT_EQ(rig.recorder.Row(6, 7), "");
  EXPECT_EQ(rig.recorder.Row(6, 8), At(20, "READING B:DATA1..."));
  EXPECT_EQ(rig.recorder.Row(6, 13), At(20, "PRESS Y TO TRY AGAIN, OR"));
  EXPECT_EQ(rig.recorder.Row(8, 3), "");
  EXPECT_EQ(rig.recorder.Row(8, 4), At(12, "WRITING B:DATA1 TO NEW..."));
  EXPECT_EQ(rig.recorder.Row(8, 7), At(20, "DISK FULL."));
  EXPECT_EQ(RowText(rig.console.View(), 4), At(20, "FILE MERGE COMPLETED."));
  EXPECT_EQ(rig.fs.files["NEW"], "X\r\n");
  EXPECT_EQ(rig.fs.OpenHandles(), 0);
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
  EXPECT_EQ(none.files.count("NEW.DAT"), 0u);
  EXPECT_EQ(none.screens.back().rows[3], At(20, "FILE MERGE COMPLETED."));

  std::vector<std::string> names(20, "S.DAT");
  BinaryRun twenty = RunBinary(MergeKeys(names), {{"S.DAT", "A\r\n"}});
  EXPECT_EQ(twenty.status, 0) << twenty.err;
  std::string expected;
  for (int i = 0; i < 20; ++i) expected += "A\r\n";
  EXPECT_EQ(twenty.files["NEW.DAT"], expected);
}

TEST(Merge, MissingFileSuppliedBeforeY) {
  ProgramRig rig;
  rig.keys.Type("2\rLATE.DAT\r\rNEW.DAT\r\r\r");
  rig.keys.Then([&] { rig.fs.files["LATE.DAT"] = "HERE\r\n"; });
  rig.keys.Type("Y\r");
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_TRUE(rig.recorder.AnyShows("CAN'T FIND FILE ON DISK."));
  EXPECT_EQ(rig.fs.files["NEW.DAT"], "HERE\r\n");
}

TEST(Merge, EveryFailingWriteRetriedGivesTheSameBytes) {
  std::string a, b;
  for (int i = 0; i < 400; ++i) a += "RECORD LINE " + std::to_string(i) + "\r\n";
  for (int i = 0; i < 300; ++i) b += std::to_string(i * 7) + "," + std::to_string(i) + "\r\n";
  auto setUp = [&](ProgramRig& rig) {
    rig.fs.files["A.DAT"] = a;
    rig.fs.files["B.DAT"] = b;
    rig.fs.files["NEW.DAT"] = "KEPT\r\n";
  };
  ProgramRig clean;
  setUp(clean);
  clean.keys.Type(MergeKeys({"A.DAT", "B.DAT"}));
  ASSERT_EQ(clean.Run(), 0);
  const std::string expected = clean.fs.files["NEW.DAT"];
  const int writes = clean.fs.faults.Calls(Op::Write);
  ASSERT_GE(writes, 15);
  for (int k = 1; k <= writes; ++k) {
    ProgramRig rig;
    setUp(rig);
    rig.fs.faults.FailNth(Op::Write, k, ErrorCode::DiskFull);
    TrapAnswerer answerer(rig.keys, "Y");
    rig.console.AddObserver(answerer);
    rig.keys.Type(MergeKeys({"A.DAT", "B.DAT"}));
    EXPECT_EQ(rig.Run(), 0) << k;
    EXPECT_TRUE(rig.fs.files["NEW.DAT"] == expected) << "write " << k;
    EXPECT_TRUE(rig.recorder.AnyShows("DISK FULL.")) << k;
    EXPECT_EQ(rig.fs.OpenHandles(), 0);
  }
  // Q after a failure ends the program; what was appended before stays.
  ProgramRig quit;
  setUp(quit);
  quit.fs.faults.FailNth(Op::Write, writes / 2, ErrorCode::DiskFull);
  TrapAnswerer quitter(quit.keys, "Q");
  quit.console.AddObserver(quitter);
  quit.keys.Type(MergeKeys({"A.DAT", "B.DAT"}));
  EXPECT_EQ(quit.Run(), 1);
  const std::string& kept = quit.fs.files["NEW.DAT"];
  EXPECT_EQ(expected.compare(0, kept.size(), kept), 0);
  EXPECT_LT(kept.size(), expected.size());
}

TEST(Merge, QuotingRule) {
  struct Case {
    std::string field, line;
  };
  for (const Case& c : std::vector<Case>{{"PLAIN", "PLAIN"},
                                         {"", ""},
                                         {"A,B", "\"A,B\""},
                                         {" LEAD", "\" LEAD\""},
                                         {"TRAIL ", "\"TRAIL \""},
                                         {"\tTAB", "\"\tTAB\""},
                                         {"IN\tSIDE", "IN\tSIDE"},
                                         {"CR\rLF\n", "\"CR\rLF\n\""},
                                         {std::string("N\0L", 3), std::string("\"N\0L\"", 5)},
                                         {"SAY \"HI\", ME", "SAY \"HI\", ME"}})
    EXPECT_EQ(MergedLine(c.field), c.line) << c.field;
}

}  // namespace
}  // namespace vigilon::testing
