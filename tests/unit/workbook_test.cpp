// The recorded rows of an export's data file in the test's own process:
// beyond their bound they wait in an unnamed temporary file, and a
// temporary folder that fills fails the recording and names the folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/tables/cell_recorder.h"
#include "analysis/tables/table_builder.h"
#include "tests/binary_run.h"
#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

using tables::Cell;
using tables::CellRecorder;
using tables::TableId;

// ---- The rows of a data file beyond the bound, in an unnamed file.

// TMPDIR for the test's time.
struct TemporaryFolder {
  std::optional<std::string> old;
  explicit TemporaryFolder(const std::string& path) {
    if (const char* value = std::getenv("TMPDIR")) old = value;
    setenv("TMPDIR", path.c_str(), 1);
  }
  ~TemporaryFolder() { old ? setenv("TMPDIR", old->c_str(), 1) : unsetenv("TMPDIR"); }
};

// Descriptors of this process open on files in `folder`.
int OpenIn(const std::string& folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.starts_with(folder + "/")) ++count;
  }
  return count;
}

// Each row replayed, as one text: its table and each cell's kind and value.
struct RowTexts : tables::RowSink {
  std::vector<std::string> rows;
  void WriteRow(TableId table, tables::Row cells) override { rows.push_back(Text(table, cells)); }
  static std::string Text(TableId table, tables::Row cells) {
    std::string text = std::to_string(tables::TableIndex(table));
    for (const Cell& cell : cells) {
      text += "|" + std::to_string(static_cast<int>(cell.kind)) + ":";
      switch (cell.kind) {
        case Cell::Kind::Empty:
          break;
        case Cell::Kind::Whole:
          text += std::to_string(cell.whole);
          break;
        case Cell::Kind::Single:
          text += std::to_string(cell.single);
          break;
        case Cell::Kind::Double:
          text += std::to_string(cell.real);
          break;
        case Cell::Kind::Hundredths:
          text += std::to_string(cell.whole);
          break;
        case Cell::Kind::Text:
        case Cell::Kind::Decimal:
        case Cell::Kind::Date:
          text += cell.text;
          break;
      }
    }
    return text;
  }
};

// Records rows of the intervals (more than twice the bound) and of the
// sessions (a few, interleaved); gives the texts a replay must give.
std::vector<std::string> RecordRows(CellRecorder& recorder, int rows) {
  std::vector<std::string> sessions, intervals;
  std::string subject;
  for (int i = 0; i < rows; ++i) {
    subject.assign(static_cast<size_t>(i % 13), static_cast<char>('A' + i % 26));
    const Cell row[] = {Cell::Of(std::string_view("BIG.DAT")),
                        Cell::Of(std::int64_t{i}),
                        Cell::Of(subject),
                        Cell::Of(static_cast<float>(i) / 4),
                        Cell::Of(i / 3.0),
                        Cell::None(),
                        Cell::DateOf("1987-06-15")};
    recorder.WriteRow(TableId::Intervals, row);
    intervals.push_back(RowTexts::Text(TableId::Intervals, row));
    if (i % 1000 == 0) {
      const Cell session[] = {Cell::Of(std::int64_t{i}), Cell::Of(subject)};
      recorder.WriteRow(TableId::Sessions, session);
      sessions.push_back(RowTexts::Text(TableId::Sessions, session));
    }
  }
  sessions.insert(sessions.end(), intervals.begin(), intervals.end());
  return sessions;  // table by table, each in the order recorded
}

void ExpectSameRows(const std::vector<std::string>& got, const std::vector<std::string>& wanted) {
  ASSERT_EQ(got.size(), wanted.size());
  const auto [g, w] = std::mismatch(got.begin(), got.end(), wanted.begin());
  EXPECT_TRUE(g == got.end()) << "row " << (g - got.begin()) << ": " << *g << ", wanted " << *w;
}

TEST(CellRecorder, RowsBeyondTheBoundWaitInAnUnnamedFileAndComeBackInOrder) {
  TempDir folder;
  TemporaryFolder tmpdir(folder.path);
  CellRecorder recorder;
  const std::vector<std::string> wanted = RecordRows(recorder, 40000);  // some 3 MB
  EXPECT_GE(recorder.SpilledBytes(), 2 * CellRecorder::kMemoryBytes);
  EXPECT_EQ(OpenIn(folder.path), 1) << "the rows wait in one open file";
  EXPECT_TRUE(std::filesystem::is_empty(folder.path)) << "the file that holds them has a name";
  RowTexts replayed;
  recorder.Replay(replayed);
  ExpectSameRows(replayed.rows, wanted);

  // Cleared, the file is gone; the next file's rows are its own.
  recorder.Clear();
  EXPECT_EQ(recorder.SpilledBytes(), 0u);
  EXPECT_EQ(OpenIn(folder.path), 0);
  const std::vector<std::string> next = RecordRows(recorder, 3);
  RowTexts again;
  recorder.Replay(again);
  ExpectSameRows(again.rows, next);
}

TEST(CellRecorder, ATemporaryFolderThatFillsFailsTheRecordingAndNamesTheFolder) {
  SmallDisk disk(256 << 10);
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs";
  TemporaryFolder tmpdir(disk.Path());
  CellRecorder recorder;
  try {
    RecordRows(recorder, 40000);
    ADD_FAILURE() << "rows of " << recorder.SpilledBytes() << " bytes waited on a disk of 256 KB";
  } catch (const tables::TableError& error) {
    EXPECT_EQ(std::string(error.what()),
              "its tables cannot wait in " + disk.Path() + " until it has been read whole: " + std::strerror(ENOSPC));
  }
}

}  // namespace
}  // namespace vigilon::testing
