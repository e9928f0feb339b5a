// The export's outputs on a real file system: replacing an existing file
// only when the command succeeds, refusing one without --force, and leaving
// nothing of an export that does not succeed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "cli/table_files.h"
#include "errors/failure_policy.h"
#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

// A directory iterator gives names in no fixed order, so they are sorted to compare with a literal
// list.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Two writers of the same target: the first leaves its scope without a commit, the second commits.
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
  // Checked between the write and the commit: the new text must not be visible under the final
  // name yet.
  EXPECT_EQ(dir.Read("T.CSV"), "old");
  file.Commit();
  EXPECT_EQ(dir.Read("T.CSV"), "new");
  // The listing also shows that neither the abandoned nor the committed writer left a helper file
  // beside the target.
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{"T.CSV"});
}

// Three cases in turn: a refusal without force, a new folder that is never committed, and a
// replacement with force in the folder of the first case.
TEST(TableFiles, AnExistingTableIsRefusedAndAFolderMadeForNothingIsRemoved) {
  TempDir dir;
  mkdir((dir.path + "/out").c_str(), 0755);
  dir.Write("out/totals.csv", "kept");
  try {
    cli::TableFiles files(tables::ExportFormat::Csv, dir.path + "/out", false);
    // Reached only when the constructor did not throw; without it a missing refusal would pass
    // unnoticed.
    ADD_FAILURE() << "an existing table was not refused";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.file, dir.path + "/out/totals.csv");
    EXPECT_EQ(FailureReason(failure), "the file exists (give --force to replace it)");
  }
  // None of the other tables may remain after the refusal, and the one that caused it keeps its
  // contents.
  EXPECT_EQ(Names(dir.path + "/out"), std::vector<std::string>{"totals.csv"});
  EXPECT_EQ(dir.Read("out/totals.csv"), "kept");

  { cli::TableFiles uncommitted(tables::ExportFormat::Tsv, dir.path + "/new", false); }
  EXPECT_FALSE(std::filesystem::exists(dir.path + "/new"));

  cli::TableFiles replaced(tables::ExportFormat::Csv, dir.path + "/out", true);
  // No rows were written, so the commit still has to produce all five tables, with totals.csv
  // holding just its heading line.
  replaced.Commit({});
  EXPECT_EQ(Names(dir.path + "/out"), (std::vector<std::string>{"intervals.csv", "sequence.csv", "sessions.csv",
                                                                "totals.csv", "transitions.csv"}));
  EXPECT_EQ(dir.Read("out/totals.csv"), "file,record,subject,behaviour,behaviour_text,frequency,total_s,share_of_test\r\n");
}

TEST(TableFiles, AWorkbookIsOnlyThereOnceCommitted) {
  TempDir dir;
  {
    cli::TableFiles workbook(tables::ExportFormat::Xlsx, dir.path + "/all.xlsx", false);
  }
  // The first workbook went out of scope uncommitted, so the folder must be empty, which also
  // leaves the name free for the second one opened without force.
  EXPECT_TRUE(Names(dir.path).empty());
  cli::TableFiles workbook(tables::ExportFormat::Xlsx, dir.path + "/all.xlsx", false);
  workbook.Commit({{"version", "test"}});
  EXPECT_EQ(dir.Read("all.xlsx").substr(0, 2), "PK");  // a zip container
  // The byte count is compared after the commit, when the file on disk is complete.
  EXPECT_EQ(workbook.BytesWritten(), std::filesystem::file_size(dir.path + "/all.xlsx"));
}

}  // namespace
}  // namespace vigilon::testing
