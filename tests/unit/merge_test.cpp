// Job 2 in the test's own process: the copy of clean lines, the quoting
// rule, and failing reads and writes on in-memory files.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/files/field_rules.h"
#include "engine/merge/clean_lines.h"
#include "engine/merge/merge_copy.h"
#include "tests/binary_run.h"
#include "tests/job_keys.h"
#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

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
    // Counts lines of the source, not of the result: a line that splits into three still counts
    // once.
    long lines;
    // Counted from 1, so that 0 can mean that nothing changed.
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

TEST(Merge, ReadingAndWritingMessagesNameTheDrive) {
  // A failing read and a failing write leave the two messages on the screen
  // above the trap's lines.
  ProgramRig rig;
  // The drive answered below becomes part of the name, so the file must be stored under B: to be
  // found.
  rig.fs.files["B:DATA1"] = "X\r\n";
  rig.fs.faults.FailNth(Op::Read, 1, ErrorCode::DeviceIoError);
  rig.fs.faults.FailNth(Op::Write, 1, ErrorCode::DiskFull);
  // After B, the Y answers the failed read, Enter starts the writing and the small y answers the
  // failed write. Both cases of the letter must retry.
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
  // The retried write must leave the line in the file once, neither lost nor doubled.
  EXPECT_EQ(rig.fs.files["NEW"], "X\r\n");
  EXPECT_EQ(rig.fs.OpenHandles(), 0);
}

TEST(Merge, MissingFileSuppliedBeforeY) {
  ProgramRig rig;
  rig.keys.Type("2\rLATE.DAT\r\rNEW.DAT\r\r\r");
  // Runs once the keys before it are used up. The program has then already failed to find the
  // file, and Y makes it look again.
  rig.keys.Then([&] { rig.fs.files["LATE.DAT"] = "HERE\r\n"; });
  rig.keys.Type("Y\r");
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_TRUE(rig.recorder.AnyShows("CAN'T FIND FILE ON DISK."));
  EXPECT_EQ(rig.fs.files["NEW.DAT"], "HERE\r\n");
}

TEST(Merge, EveryFailingWriteRetriedGivesTheSameBytes) {
  std::string a, b;
  for (int i = 0; i < 400; ++i) a += "RECORD LINE " + std::to_string(i) + "\r\n";
  // Each of these lines holds two fields and so takes the slower path that splits lines, while
  // those of A.DAT can be copied as they are.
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
  // The undisturbed run gives both the expected bytes and the number of writes, so that each of
  // them can be made to fail once below.
  const int writes = clean.fs.faults.Calls(Op::Write);
  ASSERT_GE(writes, 15);
  for (int k = 1; k <= writes; ++k) {
    ProgramRig rig;
    setUp(rig);
    rig.fs.faults.FailNth(Op::Write, k, ErrorCode::DiskFull);
    // The answer cannot be typed in advance, because the place of the failure among the keys
    // changes with k. The observer supplies it when the trap appears.
    TrapAnswerer answerer(rig.keys, "Y");
    rig.console.AddObserver(answerer);
    rig.keys.Type(MergeKeys({"A.DAT", "B.DAT"}));
    EXPECT_EQ(rig.Run(), 0) << k;
    // Compared inside EXPECT_TRUE so that a failure prints the number of the write and not two
    // whole files.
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
  // What is left must be the start of the full result: a write that failed halfway may cut it
  // short but not garble it.
  EXPECT_EQ(expected.compare(0, kept.size(), kept), 0);
  EXPECT_LT(kept.size(), expected.size());
}

TEST(Merge, QuotingRule) {
  struct Case {
    std::string field, line;
  };
  // A comma, an outer blank or tab, a line break or a zero byte calls for quotes, while a tab
  // inside does not. The last field holds quotes itself and is written as it is, in spite of its
  // comma. Strings with a zero byte need their length given, or they would end there.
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
