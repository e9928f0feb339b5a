#include <gtest/gtest.h>

#include "engine/files/field_rules.h"
#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

struct Files : ::testing::Test {
  Rig rig;
  TextFiles& files = rig.files;

  void Give(const std::string& content) {
    rig.fs.files["IN.DAT"] = content;
    files.OpenForReading("IN.DAT", Channel::DataFile);
  }
  std::vector<std::string> AllTextFields() {
    std::vector<std::string> fields;
    while (!files.AtEndOfFile(Channel::DataFile)) fields.push_back(files.ReadTextField(Channel::DataFile));
    return fields;
  }
};

using Fields = std::vector<std::string>;

TEST_F(Files, TextFieldRules) {
  struct Case {
    std::string content;
    Fields fields;
  };
  const Case cases[] = {
      {"  AB  ,CD\r\n", {"AB", "CD"}},
      {"\"A,B\"\r\n", {"A,B"}},
      {"\"A\r\nB\"  ,C\r\n", {"A\r\nB", "C"}},
      {"\"Q\"X\r\n", {"Q", "X"}},  // after the closing quote, X is the next field
      {"ONE\r\n\r\nTWO\r\n", {"ONE", "", "TWO"}},
      {"A\nB\r\n", {"AB"}},      // line feeds inside a field are dropped
      {"A\n\rB\r\n", {"A\rB"}},  // a CR right after an LF does not end it
      {std::string("N\0UL\r\n", 6), {"NUL"}},
      {"\t\tTAB  \r\n", {"TAB"}},
      {"LAST", {"LAST"}},
      {"DATA\r\n\x1a"
       "GARBAGE",
       {"DATA"}},
      {"ROW\r\n   ", {"ROW"}},  // blanks alone at the end are the end
      {std::string(300, 'L') + "\r\n", {std::string(300, 'L')}},
  };
  for (const Case& c : cases) {
    Give(c.content);
    EXPECT_EQ(AllTextFields(), c.fields) << c.content;
    files.CloseFile(Channel::DataFile);
  }
}

// A file with no CR before its end has LF lines; one CR anywhere and the
// file is read by the rules above. A channel and bytes in memory agree.
TEST_F(Files, FilesWithoutCarriageReturnsHaveLineFeedLines) {
  struct Case {
    std::string content;
    Fields fields;
  };
  const Case cases[] = {
      {"  AB  ,CD\n", {"AB", "CD"}},
      {"ONE\n\nTWO\n", {"ONE", "", "TWO"}},
      {"\"A\nB\"  ,C\nD", {"A\nB", "C", "D"}},  // a quoted field keeps its line feed
      {"DATA\n\x1a\r\n", {"DATA"}},             // a CR after the end-of-file mark is not in the file
      {"A\nB\nC\r\n", {"ABC"}},                 // one CR: line feeds are dropped as ever
  };
  for (const Case& c : cases) {
    Give(c.content);
    EXPECT_EQ(AllTextFields(), c.fields) << c.content;
    files.CloseFile(Channel::DataFile);
    MemoryBytes memory(c.content);
    Fields inMemory;
    while (!AtEndFrom(memory)) inMemory.push_back(ReadTextFieldFrom(memory));
    EXPECT_EQ(inMemory, c.fields) << c.content;
  }
  Give("12 34\n5,6\n\n  7  \n8");
  std::vector<double> numbers;
  while (!files.AtEndOfFile(Channel::DataFile)) numbers.push_back(files.ReadNumberField(Channel::DataFile));
  EXPECT_EQ(numbers, (std::vector<double>{12, 34, 5, 6, 0, 7, 8}));
}

// The rest of a file is held whole, up to its end-of-file mark, however
// many reads it takes; a whole file is held from the start of a page (the
// merge's copy speed depends on it), and the allocation of a larger earlier
// file serves the next.
TEST_F(Files, RemainingBytesAreHeldWholeAndPageAligned) {
  std::string big;
  for (int i = 0; big.size() < 200 * 1024; ++i) big += std::to_string(i) + "\r\n";
  Give(big +
       "\x1a"
       "AFTER THE MARK");
  HeldBytes held = files.ReadRemainingBytes(Channel::DataFile);
  EXPECT_EQ(std::string_view(held), big);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(held.data()) % 4096, 0u);
  EXPECT_TRUE(files.AtEndOfFile(Channel::DataFile));
  files.CloseFile(Channel::DataFile);

  Give("");  // nothing to hold, and no allocation needed for it
  EXPECT_TRUE(files.ReadRemainingBytes(Channel::DataFile).empty());
  files.CloseFile(Channel::DataFile);

  const char* allocation = held.data();
  Give("FIRST\r\nREST\r\n");
  EXPECT_EQ(files.ReadTextField(Channel::DataFile), "FIRST");
  files.ReadRemainingBytes(Channel::DataFile, held);
  EXPECT_EQ(std::string_view(held), "REST\r\n");
  EXPECT_EQ(held.data(), allocation);
}

TEST_F(Files, NumberFieldRules) {
  Give("12 34\r\n12ABC\r\n5,6\r\n\r\n  7  \r\n1E3");
  std::vector<double> numbers;
  while (!files.AtEndOfFile(Channel::DataFile)) numbers.push_back(files.ReadNumberField(Channel::DataFile));
  EXPECT_EQ(numbers, (std::vector<double>{12, 34, 12, 5, 6, 0, 7, 1000}));
}

TEST_F(Files, WholeFieldsOverflowAndEndOfFile) {
  Give("40000\r\n");
  EXPECT_EQ(ErrorOf([&] { files.ReadWholeField(Channel::DataFile); }), ErrorCode::Overflow);
  files.CloseFile(Channel::DataFile);
  Give("\x1a");
  EXPECT_TRUE(files.AtEndOfFile(Channel::DataFile));
  EXPECT_EQ(ErrorOf([&] { files.ReadTextField(Channel::DataFile); }), ErrorCode::InputPastEnd);
  EXPECT_EQ(ErrorOf([&] { files.ReadNumberField(Channel::DataFile); }), ErrorCode::InputPastEnd);
}

TEST_F(Files, ChannelErrors) {
  EXPECT_EQ(ErrorOf([&] { files.ReadTextField(Channel::DataFile); }), ErrorCode::BadFileNumber);
  EXPECT_EQ(ErrorOf([&] { files.OpenForReading("MISSING.DAT", Channel::DataFile); }), ErrorCode::FileNotFound);
  Give("X");
  EXPECT_EQ(ErrorOf([&] { files.OpenForReading("IN.DAT", Channel::DataFile); }), ErrorCode::FileAlreadyOpen);
  EXPECT_EQ(ErrorOf([&] { files.Output(Channel::DataFile); }), ErrorCode::BadFileNumber);
}

TEST_F(Files, AppendingKeepsContentsAndWritesOverAnEndOfFileMark) {
  rig.fs.files["OLD.TXT"] = "KEEP\r\n\x1a\x1a";
  rig.fs.files["PLAIN.TXT"] = "KEEP\r\n";
  rig.fs.files["FARMARK.TXT"] = "\x1a" + std::string(200, 'x');
  for (const char* name : {"OLD.TXT", "PLAIN.TXT", "FARMARK.TXT", "NEW.TXT"}) {
    files.OpenForAppending(name, Channel::Output);
    files.Output(Channel::Output).WriteText("NEW");
    files.Output(Channel::Output).EndLine();
    files.CloseFile(Channel::Output);
  }
  EXPECT_EQ(rig.fs.files["OLD.TXT"], "KEEP\r\nNEW\r\n");
  EXPECT_EQ(rig.fs.files["PLAIN.TXT"], "KEEP\r\nNEW\r\n");
  EXPECT_EQ(rig.fs.files["FARMARK.TXT"], "\x1a" + std::string(200, 'x') + "NEW\r\n");
  EXPECT_EQ(rig.fs.files["NEW.TXT"], "NEW\r\n");
}

TEST_F(Files, OutputReachesTheDiskInFullBuffersAndAtClose) {
  files.OpenForAppending("OUT.TXT", Channel::Output);
  TextDestination& out = files.Output(Channel::Output);
  out.WriteText(std::string(511, 'a'));
  EXPECT_EQ(rig.fs.files["OUT.TXT"], "");
  out.WriteText("b");
  EXPECT_EQ(rig.fs.files["OUT.TXT"].size(), 512u);
  out.WriteText("c");
  files.CloseFile(Channel::Output);
  EXPECT_EQ(rig.fs.files["OUT.TXT"], std::string(511, 'a') + "bc");
  EXPECT_EQ(rig.fs.OpenHandles(), 0);
}

TEST_F(Files, CloseFailureKeepsTheBytesForTheNextTry) {
  files.OpenForAppending("OUT.TXT", Channel::Output);
  files.Output(Channel::Output).WriteText("PENDING");
  rig.fs.faults.FailNth(Op::Write, 1, ErrorCode::DiskFull);
  EXPECT_EQ(ErrorOf([&] { files.CloseFile(Channel::Output); }), ErrorCode::DiskFull);
  EXPECT_TRUE(files.IsOpen(Channel::Output));
  files.CloseFile(Channel::Output);
  EXPECT_EQ(rig.fs.files["OUT.TXT"], "PENDING");
}

TEST_F(Files, CloseAllFilesClosesEveryChannelAndReleasesThePrinter) {
  Give("X");
  files.OpenForAppending("OUT.TXT", Channel::Output);
  files.Output(Channel::Output).WriteText("Z");
  rig.printer.WriteText("P");
  rig.fs.faults.FailNth(Op::Write, 1, ErrorCode::DiskFull);
  EXPECT_EQ(ErrorOf([&] { files.CloseAllFiles(); }), ErrorCode::DiskFull);
  EXPECT_FALSE(files.IsOpen(Channel::DataFile));
  EXPECT_FALSE(files.IsOpen(Channel::Output));
  EXPECT_EQ(rig.fs.OpenHandles(), 0);
  EXPECT_EQ(rig.printerPort.printed, "P");
  EXPECT_EQ(rig.printerPort.releases, 1);
}

// A failed step is undone: its reads are read again and its text is written
// exactly once when it is repeated.
TEST_F(Files, RollbackRereadsAndRewritesExactlyOnce) {
  Give("ONE\r\nTWO\r\n");
  files.OpenForAppending("OUT.TXT", Channel::Output);
  TextDestination& out = files.Output(Channel::Output);
  out.WriteText(std::string(500, '.'));
  auto mark = files.BeginStep();
  EXPECT_EQ(files.ReadTextField(Channel::DataFile), "ONE");
  rig.fs.faults.FailNth(Op::Write, 1, ErrorCode::DiskFull);
  EXPECT_EQ(ErrorOf([&] {
              out.WriteText(std::string(20, 's'));
              out.EndLine();
            }),
            ErrorCode::DiskFull);
  files.RollbackStep(mark);
  files.EndStep();
  files.BeginStep();
  EXPECT_EQ(files.ReadTextField(Channel::DataFile), "ONE");
  out.WriteText(std::string(20, 's'));
  out.EndLine();
  files.EndStep();
  files.CloseFile(Channel::Output);
  EXPECT_EQ(rig.fs.files["OUT.TXT"], std::string(500, '.') + std::string(20, 's') + "\r\n");
}

}  // namespace
}  // namespace vigilon::testing
