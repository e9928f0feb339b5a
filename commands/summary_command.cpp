// summary: the study summary (summary/study_summary.h) of the data files
// named, its tables written as CSV or TSV files, a workbook, or the group
// table as aligned text on standard output.

#include <algorithm>

#include "commands/command.h"
#include "commands/spec_file_finder.h"
#include "commands/outputs/command_tables.h"
#include "host/signals.h"
#include "host/spill_file.h"
#include "analysis/summary/study_summary.h"
#include "analysis/tables/aligned_table.h"
#include "analysis/tables/table_output.h"
#include "version.h"

namespace vigilon::cli {

namespace {

using measures::Measure;

// What the command line gives to one run. The parser fills it after AddSummaryCommand has
// returned, and has checked the keys, measures and format by the time it is read.
struct SummaryOptions {
  CommonOptions common;
  StudyOptions study;
  RecordFilter filter;
  std::vector<std::string> by;
  std::vector<std::string> measureNames;
  std::string format;
  std::string output;
  bool force = false;
  std::vector<std::string> data;
};

// The keys and measures asked for, each once, in the order first given
// (every measure when none is).
summary::SummaryPlan PlanOf(const SummaryOptions& o) {
  summary::SummaryPlan plan;
  // Giving subject, date and subject again leaves subject, date. An empty list stays empty, which
  // makes all sessions one group.
  for (const std::string& key : o.by)
    if (std::find(plan.by.begin(), plan.by.end(), key) == plan.by.end()) plan.by.push_back(key);
  // The parser admits only names made from kAllMeasures, which is why the looked-up measure is
  // used without a test.
  for (const std::string& name : o.measureNames)
    if (const auto measure = measures::MeasureNamed(name);
        std::find(plan.measures.begin(), plan.measures.end(), *measure) == plan.measures.end())
      plan.measures.push_back(*measure);
  if (plan.measures.empty()) plan.measures.assign(measures::kAllMeasures.begin(), measures::kAllMeasures.end());
  return plan;
}

// A format that is given wins over the ending of the path: csv with -o out.xlsx is Csv. Without
// one, t.xlsx gives Xlsx, while a bare .xlsx, being only 5 characters, and T.XLSX, the match being
// exact in case, give Csv.
tables::ExportFormat FormatOf(const SummaryOptions& o) {
  if (o.format == "xlsx" ||
      (o.format.empty() && o.output.size() > 5 && o.output.compare(o.output.size() - 5, 5, ".xlsx") == 0))
    return tables::ExportFormat::Xlsx;
  return o.format == "tsv" ? tables::ExportFormat::Tsv : tables::ExportFormat::Csv;
}

// Gives a maker and not a store, so that the study and each file's sessions can open spill files
// of their own.
ByteStoreMaker SpillFiles() {
  return [] { return std::make_unique<SpillFile>(); };
}

// The tables into their files (then into place, the folder's earlier
// tables removed), or the group table as aligned text, which waits on the
// disk until its widths are known and then goes out a piece at a time, so
// that a signal stops it where a piece ends.
void WriteSummary(summary::StudySummary& study, CommandRun& run, CommandTables* files, tables::ExportFormat format,
                  Output* standard, const tables::AboutItems& about) {
  // Used for either destination, with the interrupt check passed in so that a signal can also stop
  // the making of the rows.
  const auto make = [&](tables::TableRows& out) { study.MakeTables(out, StopIfInterrupted); };
  if (files) {
    const tables::TableHead heads[] = {study.GroupTable(), study.TestTable()};
    // For a workbook this argument comes out as Csv; the real format went to CommandTables when it
    // was made.
    files->WriteTables(heads, format == tables::ExportFormat::Tsv ? tables::TextFormat::Tsv : tables::TextFormat::Csv,
                       about, make);
    run.summary().bytesWritten = files->BytesWritten();
    run.summary().where = files->Where();
    // Comes after the writing, so a failure there leaves the earlier tables where they are.
    files->RemoveEarlier(run);
    return;
  }
  try {
    // Declared before text, which uses it, so that it is destroyed after it.
    SpillFile store;
    tables::AlignedTable text(study.GroupTable().columns, store);
    make(text);
    text.Write([&](std::string_view piece) { standard->Write(piece); }, StopIfInterrupted);
  } catch (const BasicError& error) {
    throw TemporaryFolderFailure("the table", error);
  }
}

// Opens the destination first, so that a refusal there costs no reading. Each file's sessions are
// then gathered apart by work, joined to the study in argument order by deliver, and the tables
// are written once all files are through. The result is the command's exit status.
int RunSummaryCommand(const SummaryOptions& o) {
  CommandRun run("summary", o.common);
  const tables::ExportFormat format = FormatOf(o);
  std::unique_ptr<CommandTables> files;
  std::unique_ptr<Output> standard;
  try {
    if (!o.output.empty())
      files = std::make_unique<CommandTables>(
          o.output, format, std::vector<std::string>{summary::kGroupTable, summary::kTestTable}, o.force);
  } catch (const Failure& failure) {
    run.Tell(failure);
    return kExitFailed;
  }
  // From here on exactly one of files and standard is set, and WriteSummary chooses by files.
  if (o.output.empty() && !(standard = run.OpenOutput("", false))) return kExitFailed;

  summary::StudySummary study(PlanOf(o), SpillFiles());
  // Sized once, before any work starts, and never resized: work may run on several threads, each
  // touching only the slot of its own file, and deliver takes a slot only after its work has
  // returned.
  std::vector<std::optional<summary::FileSessions>> pending(o.data.size());
  tables::AboutItems about = {{"program", "vigilon-support summary"}, {"version", kVersion}};
  auto progress = run.MakeProgress(o.data);
  auto work = [&](size_t i) {
    // Made before the walk, so a file in which no session is selected still has something to join.
    pending[i].emplace(study.Plan(), SpillFiles());
    SessionWalk walk;
    walk.onSession = [&](FileEngine& engine, DataFileReader&) {
      const EngineState& p = engine.program();
      pending[i]->Add(p.study, p.record, p.dataFile, o.data[i]);
    };
    FileOutcome outcome = WalkDataFile(o.data[i], o.study, o.filter, *progress, walk);
    // Drops the sessions gathered before the failure, so none of a failed file reach the tables. A
    // failure held only in salvagedFailure does not come here, and what was read before it is
    // kept.
    if (outcome.failure) pending[i].reset();
    return outcome;
  };
  size_t summarised = 0;  // the files whose sessions are in the tables
  auto deliver = [&](size_t i, FileOutcome& outcome) {
    // Taken out of the slot so that the sessions end with this call and do not pile up over a long
    // run.
    std::optional<summary::FileSessions> sessions = std::move(pending[i]);
    if (!outcome.failure && sessions) {
      // Join answers with a reason when it cannot take the file. That becomes the file's failure
      // before run.Deliver sees the outcome, so it is told like any other failure.
      if (std::optional<std::string> refused = study.Join(*sessions, o.data[i])) {
        Failure failure;
        failure.file = o.data[i];
        failure.reason = *refused;
        outcome.failure = std::move(failure);
        // The whole file is refused now, so it must not also be told as partly kept.
        outcome.salvagedFailure.reset();
      }
    }
    // There is no output to pass for a single file: the tables go out after the last one.
    run.Deliver(o.data[i], outcome, nullptr);
    if (outcome.failure) return;
    ++summarised;
    about.emplace_back("data_file", o.data[i]);
    // Looked up again by the same rule, so that the tables name the file found beside the data
    // when --spec was not given.
    about.emplace_back("spec_file", FindSpecFile(o.data[i], o.study.spec));
    AddWarningsAbout(about, o.data[i], outcome);
  };
  // A status ends the command here, before any table is written.
  if (auto status = run.RunFiles(o.data.size(), work, deliver, *progress)) return *status;
  // Tables without a file in them would only hide that every file failed
  // (and an empty folder of them would refuse the next run).
  if (summarised == 0 || run.NothingSelected()) return run.Finish(nullptr);
  try {
    WriteSummary(study, run, files.get(), format, standard.get(), about);
  } catch (const Failure& failure) {
    run.Tell(failure);
    return kExitFailed;
  }
  // With -o this passes null, as the tables have already gone into their own files.
  return run.Finish(standard.get());
}

}  // namespace

void AddSummaryCommand(CLI::App& app, CommandAction& chosen) {
  // Shared because the parser writes into these fields after this function has returned; the copy
  // held by the callback keeps them alive until then.
  auto o = std::make_shared<SummaryOptions>();
  CLI::App* command = app.add_subcommand(
      "summary",
      "Describe each behaviour's measures per session in groups of sessions (n, mean, sd, sem, median, quartiles "
      "of R's type 7, min, max) and test the difference between the groups (Kruskal-Wallis; for two groups also "
      "the Wilcoxon rank sum test with continuity correction and Welch's t test). Without -o the group table goes "
      "to standard output as aligned text; with -o the tables groups and tests are written as CSV, TSV or XLSX.");
  AddStudyOptions(*command, o->study);
  AddFilterOptions(*command, o->filter);
  // Each --by takes one value, so in "--by subject FILE" the last word is left as a data file, and
  // take_all keeps every repeat. The empty description keeps the list of choices out of the help.
  command
      ->add_option("--by", o->by,
                   "group the sessions by condition, selection (the subject menu's), subject, observer, file or "
                   "date; repeated, the groups are crossed (default: all sessions one group)")
      ->check(CLI::IsMember(std::vector<std::string>(std::begin(summary::kGroupKeys), std::end(summary::kGroupKeys)))
                  .description(""))
      ->allow_extra_args(false)
      ->take_all()
      ->type_name("KEY");
  // The accepted names follow kAllMeasures by themselves, but the help text below lists them by
  // hand and must be changed along with it.
  std::vector<std::string> names;
  for (Measure measure : measures::kAllMeasures) names.emplace_back(measures::MeasureName(measure));
  command
      ->add_option("--measure", o->measureNames,
                   "only this measure of each behaviour (repeatable; default: all): total_s, frequency, "
                   "share_of_test, rate_per_min, mean_bout_s, intervals_present, share_of_intervals or latency_s")
      ->check(CLI::IsMember(names).description(""))
      ->allow_extra_args(false)
      ->take_all()
      ->type_name("MEASURE");
  // Left empty when not given, not set to csv, so that FormatOf can still go by the ending of the
  // path.
  command->add_option("--format", o->format, "csv (default), tsv or xlsx (default when -o ends in .xlsx)")
      ->check(CLI::IsMember({"csv", "tsv", "xlsx"}))
      ->type_name("FORMAT");
  command
      ->add_option("-o,--output", o->output,
                   "csv, tsv: the folder of the tables (DIR/groups.csv, DIR/tests.csv; made, with the folders "
                   "above it, when missing); xlsx: the workbook "
                   "(default: the group table as text on standard output)")
      ->type_name("PATH");
  command->add_flag("--force", o->force,
                    "replace outputs that exist; in a folder of tables, also remove the earlier ones this run does "
                    "not write (it may hold nothing else)");
  AddCommonOptions(*command, o->common);
  AddDataFiles(*command, o->data);
  // Parsing only records the action, and the caller runs it later. chosen is held by reference and
  // must outlive the parse, while the action holds its own share of the options.
  command->callback([o, &chosen] { chosen = [o] { return RunSummaryCommand(*o); }; });
}

}  // namespace vigilon::cli
