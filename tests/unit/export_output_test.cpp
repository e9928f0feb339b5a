// The export's outputs on a real file system: replacing an existing file
// only when the command succeeds, refusing one without --force, and leaving
// nothing of an export that does not succeed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "commands/outputs/export_tables.h"
#include "engine/trap/failure_policy.h"
#include "analysis/tables/text_tables.h"
#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputFileReplace, TheOldFileStaysUntilCommitAndWhenAbandoned) {
  TempDir dir;
  dir.Write("T.CSV", "old");
  {
    cli::OutputFile abandoned(dir.path + "/T.CSV", cli::OutputFile::Mode::Replace);
    abandoned.Write("new");
  }
  EXPECT_EQ(dir.Read("T.CSV"), "old");
  cli::OutputFile file(dir.path + "/T.CSV", cli::OutputFile::Mode::Replace);
  file.Write("new");
  EXPECT_EQ(dir.Read("T.CSV"), "old");
  file.Commit();
  EXPECT_EQ(dir.Read("T.CSV"), "new");
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{"T.CSV"});
}

TEST(ExportTables, AnExistingTableIsRefusedAndAFolderMadeForNothingIsRemoved) {
  TempDir dir;
  mkdir((dir.path + "/out").c_str(), 0755);
  dir.Write("out/totals.csv", "kept");
  try {
    cli::ExportTables files(tables::ExportFormat::Csv, dir.path + "/out", false);
    ADD_FAILURE() << "an existing table was not refused";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.file, dir.path + "/out/totals.csv");
    EXPECT_EQ(FailureReason(failure), "the file exists (give --force to replace it)");
  }
  EXPECT_EQ(Names(dir.path + "/out"), std::vector<std::string>{"totals.csv"});
  EXPECT_EQ(dir.Read("out/totals.csv"), "kept");

  { cli::ExportTables uncommitted(tables::ExportFormat::Tsv, dir.path + "/new", false); }
  EXPECT_FALSE(std::filesystem::exists(dir.path + "/new"));

  cli::ExportTables replaced(tables::ExportFormat::Csv, dir.path + "/out", true);
  replaced.Commit({});
  EXPECT_EQ(Names(dir.path + "/out"),
            (std::vector<std::string>{"columns.csv", "intervals.csv", "sequence.csv", "sessions.csv", "totals.csv",
                                      "transitions.csv", "wide.csv"}));
  EXPECT_EQ(dir.Read("out/totals.csv"),
            "file,record,subject,behaviour,behaviour_text,frequency,total_s,share_of_test,rate_per_min,mean_bout_s,"
            "intervals_present,share_of_intervals,latency_s\r\n");
  EXPECT_EQ(dir.Read("out/columns.csv"), "column,behaviour,behaviour_text,measure\r\n");
}

TEST(ExportTables, AWorkbookIsOnlyThereOnceCommitted) {
  TempDir dir;
  { cli::ExportTables workbook(tables::ExportFormat::Xlsx, dir.path + "/all.xlsx", false); }
  EXPECT_TRUE(Names(dir.path).empty());
  cli::ExportTables workbook(tables::ExportFormat::Xlsx, dir.path + "/all.xlsx", false);
  workbook.Commit({{"version", "test"}});
  EXPECT_EQ(dir.Read("all.xlsx").substr(0, 2), "PK");  // a zip container
  EXPECT_EQ(workbook.BytesWritten(), std::filesystem::file_size(dir.path + "/all.xlsx"));
}

// The long tables of the data file next to be added go straight into the
// outputs: when that file fails they are cut off again, and the next file's
// lines (straight in as well) follow the header as if it had never been.
TEST(ExportTables, LinesWrittenStraightIntoTheOutputAreCutOffWhenTheirFileFails) {
  TempDir dir;
  cli::ExportTables files(tables::ExportFormat::Csv, dir.path + "/out", false);
  auto fill = [](tables::RowSink& sink, const char* name) {
    for (std::int64_t n = 0; n < 200000; ++n) {
      const tables::Cell row[] = {tables::Cell::Of(name), tables::Cell::Of(n),
                                  tables::Cell::Of(static_cast<float>(n) / 100)};
      sink.WriteRow(tables::TableId::Intervals, row);
    }
  };
  {
    tables::FileRows failed(tables::ExportFormat::Csv, files.Spills(0));
    fill(failed, "FAILED.DAT");
  }
  files.Passed(0);
  tables::FileRows kept(tables::ExportFormat::Csv, files.Spills(1));
  fill(kept, "KEPT.DAT");
  files.Add(kept);
  files.Passed(1);
  files.Commit({});
  tables::TextTables expected(tables::TextFormat::Csv);
  fill(expected, "KEPT.DAT");
  ASSERT_GT(expected.Text(tables::TableId::Intervals).size(), tables::FileRows::kSpillBytes);
  const std::string written = dir.Read("out/intervals.csv");
  const std::string want = tables::TextTables::Header(tables::TableId::Intervals, tables::TextFormat::Csv) +
                           std::string(expected.Text(tables::TableId::Intervals));
  ASSERT_EQ(written.size(), want.size());  // (the texts are too long to be shown when they differ)
  EXPECT_TRUE(written == want);
  std::uintmax_t sizes = 0;
  // Every table but the pooled transitions, which are not asked for.
  for (tables::TableId table : tables::kAllTables)
    if (table != tables::TableId::PooledTransitions)
      sizes += std::filesystem::file_size(dir.path + "/out/" + std::string(tables::TableName(table)) + ".csv");
  EXPECT_EQ(files.BytesWritten(), sizes);
}

}  // namespace
}  // namespace vigilon::testing
