// Exact numbers through the real binary's commands: the sequence section
// cut off after a subject, warned of by export and printed unchanged, and
// the export's date filter under its century pivot.

#include <gtest/gtest.h>

#include <string>

#include "tests/command_run.h"
#include "tests/exact_study.h"
#include "tests/study_files.h"

namespace vigilon::testing {
namespace {

// The command: the cut entry told on standard error, exit status 0, and the
// printed section as it was, its last entry with the behaviour before it.
TEST(ExactSequence, TheCommandWarnsAndThePrintedSectionIsUnchanged) {
  CommandSetup setup;
  setup.files = {{"SPEC.DOC", kSpec3}, {"F.DAT", RecordOf({{0}, {0}, {0}}, "001", "060") + "A13\r\n2 2\r\n2\r\n"}};
  const CommandResult exported = RunCommand("export --spec SPEC.DOC -o T F.DAT", setup);
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.err.find("F.DAT: the behaviour sequence section ends after the subject of entry 3"),
            std::string::npos)
      << exported.err;
  EXPECT_NE(exported.files.at("T/sequence.csv").find("\r\nF.DAT,1,3,2,,\r\n"), std::string::npos);

  const CommandResult printed = RunCommand("print --sequence --printer P.TXT --spec SPEC.DOC F.DAT", setup);
  ASSERT_EQ(printed.status, 0) << printed.err;
  const std::string& page = printed.files.at("P.TXT");
  const size_t section = page.find("BEHAVIOR SEQUENCE DATA");
  ASSERT_NE(section, std::string::npos);
  const std::string entries = page.substr(section);
  EXPECT_NE(entries.find("      A1      REARING"), std::string::npos) << entries.substr(0, 400);
  // Both later entries print subject 2 and the behaviour EATING.
  const size_t second = entries.find("      2       EATING");
  ASSERT_NE(second, std::string::npos) << entries.substr(0, 400);
  EXPECT_NE(entries.find("      2       EATING", second + 1), std::string::npos) << entries.substr(0, 400);
}

TEST(DateFilter, TheExportCommandAppliesItsPivotToDateWhereverItStands) {
  CommandSetup setup;
  std::string header = kHeader40;
  header.replace(header.find("061587"), 6, "061560");
  setup.files = {{"SPEC.DOC", kSpec2}, {"F.DAT", Record(header)}};
  struct Case {
    const char* options;
    const char* selected;  // the date_iso of the session selected, or ""
  } cases[] = {
      {"--century-pivot 50 --date 1960-06-15", "1960-06-15"},
      {"--date 1960-06-15 --century-pivot 50", "1960-06-15"},
      {"--century-pivot 50 --date 2060-06-15", ""},
      {"--date 2060-06-15", "2060-06-15"},
      {"--date 1960-06-15", ""},
  };
  for (const Case& c : cases) {
    const CommandResult r = RunCommand("export --spec SPEC.DOC -o T " + std::string(c.options) + " F.DAT", setup);
    // Nothing selected: exit status 1 and no tables.
    ASSERT_EQ(r.status, *c.selected ? 0 : 1) << c.options << ": " << r.err;
    if (!*c.selected) {
      EXPECT_EQ(r.files.count("T/sessions.csv"), 0u) << c.options;
      continue;
    }
    const std::string& sessions = r.files.at("T/sessions.csv");
    const std::string lead = "\r\nF.DAT,1,RAT01,06-15-60,";
    const size_t row = sessions.find(lead);
    EXPECT_EQ(row != std::string::npos, *c.selected != 0) << c.options;
    if (row != std::string::npos) {
      EXPECT_EQ(sessions.substr(row + lead.size(), 11), std::string(c.selected) + ",") << c.options;
    }
  }
  const CommandResult refused = RunCommand("export --spec SPEC.DOC -o T --date 01-01-60..01-01-40 F.DAT", setup);
  EXPECT_EQ(refused.status, 2) << refused.err;
  const CommandResult taken =
      RunCommand("export --spec SPEC.DOC -o T --date 01-01-60..01-01-40 --century-pivot 50 F.DAT", setup);
  EXPECT_EQ(taken.status, 0) << taken.err;
}

}  // namespace
}  // namespace vigilon::testing
