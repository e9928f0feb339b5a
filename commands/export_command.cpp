// export: the sessions, intervals, totals, sequence and transitions of data
// files as tidy tables, and a wide table of a row per session, in CSV, TSV
// or XLSX.

#include <chrono>
#include <cstdio>

#include "commands/command.h"
#include "commands/spec_file_finder.h"
#include "commands/outputs/export_tables.h"
#include "analysis/tables/table_builder.h"
#include "engine/text/charset.h"
#include "engine/text/shown_text.h"
#include "version.h"

namespace vigilon::cli {

namespace {

struct ExportOptions {
  CommonOptions common;
  StudyOptions study;
  RecordFilter filter;
  std::string format;
  std::string output;
  bool force = false;
  bool pooled = false;
  tables::TableOptions tables;
  std::vector<std::string> data;
};

tables::ExportFormat FormatOf(const ExportOptions& o) {
  std::string format = o.format;
  if (format.empty()) {
    const bool workbook = o.output.size() > 5 && o.output.compare(o.output.size() - 5, 5, ".xlsx") == 0;
    format = workbook ? "xlsx" : "csv";
  }
  if (format == "xlsx") return tables::ExportFormat::Xlsx;
  return format == "tsv" ? tables::ExportFormat::Tsv : tables::ExportFormat::Csv;
}

std::string Now() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date(day);
  const hh_mm_ss time(now - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
  return text;
}

int RunExport(const ExportOptions& o) {
  CommandRun run("export", o.common);
  const tables::ExportFormat format = FormatOf(o);
  std::string path = o.output;
  if (path.empty() && format == tables::ExportFormat::Xlsx) path = "export.xlsx";
  std::unique_ptr<ExportTables> output;
  try {
    output = std::make_unique<ExportTables>(format, path, o.force, o.pooled);
  } catch (const Failure& failure) {
    run.Tell(failure);
    return kExitFailed;
  }
  tables::AboutItems about = {{"program", "vigilon-support export"}, {"version", kVersion}, {"exported", Now()}};

  // Each file's rows are kept apart until it has been read whole, then
  // added in the order the files were named.
  std::vector<std::unique_ptr<tables::FileRows>> pending(o.data.size());
  std::vector<std::vector<std::string>> notes(o.data.size());
  // Each file's wide columns, from its study; the first file added fixes
  // those of the wide table.
  std::vector<std::optional<tables::WideColumns>> wideOf(o.data.size());
  std::optional<tables::WideColumns> wide;
  std::string wideFrom;
  size_t exported = 0;
  tables::AboutItems wideAbout;  // after the files
  // Each file's transitions summed, and of the files added those summed,
  // with the behaviour texts of the first.
  std::vector<tables::PooledSteps> pooledOf(o.data.size());
  std::vector<std::vector<std::string>> textsOf(o.data.size());
  tables::PooledSteps pooled;
  std::vector<std::string> pooledTexts;
  auto progress = run.MakeProgress(o.data);
  auto work = [&](size_t i) {
    auto rows = std::make_unique<tables::FileRows>(format, output->Spills(i));
    std::optional<tables::TableBuilder> builder;
    auto tablesOf = [&](FileEngine& engine) -> tables::TableBuilder& {
      if (!builder) {
        const StudyParameters& study = engine.program().study;
        builder.emplace(study, o.tables, *rows);
        builder->BeginFile(o.data[i]);
        std::vector<std::string> texts;
        for (int b = 1; b <= study.behaviourCount; ++b)
          texts.push_back(PcTextToUtf8(study.behaviourDescriptions[static_cast<size_t>(b)]));
        wideOf[i] = tables::WideColumnsOf(texts);
      }
      return *builder;
    };
    // A record the tables cannot take fails its file, named like a read failure.
    auto told = [](long record, const std::function<void()>& step) {
      try {
        step();
      } catch (const tables::TableError& error) {
        Failure failure;
        failure.record = record;
        failure.reason = error.what();
        throw failure;
      }
    };
    SessionWalk walk;
    walk.onSession = [&](FileEngine& engine, DataFileReader& reader) {
      told(reader.RecordPosition(), [&] {
        tablesOf(engine).Session(static_cast<int>(reader.RecordPosition()), engine.program().record,
                                 engine.program().dataFile);
      });
    };
    walk.onSection = [&](FileEngine& engine, DataFileReader& reader) {
      told(0, [&] { tablesOf(engine).SequenceSection(reader, engine.program().record); });
    };
    FileOutcome outcome = WalkDataFile(o.data[i], o.study, o.filter, *progress, walk);
    if (!outcome.failure) {
      pending[i] = std::move(rows);
      if (builder) {
        notes[i] = builder->TakeNotes();
        pooledOf[i] = builder->Pooled();
        textsOf[i] = builder->Descriptions();
      }
    }
    return outcome;
  };
  auto deliver = [&](size_t i, FileOutcome& outcome) {
    // A study of other behaviours than the wide table's columns cannot add
    // rows to it: the file fails, so that no table holds it.
    if (!outcome.failure && wideOf[i] && wide && *wideOf[i] != *wide) {
      Failure failure;
      failure.file = o.data[i];
      failure.reason = "its study's behaviours differ from those of the wide table's columns, from " + wideFrom +
                       "'s study: export the two studies apart";
      outcome.failure = std::move(failure);
      outcome.salvagedFailure.reset();
      pending[i].reset();
    }
    run.Deliver(o.data[i], outcome, nullptr);
    if (outcome.failure) return output->Passed(i);
    if (wideOf[i] && !wide) {
      wide = wideOf[i];
      wideFrom = o.data[i];
      output->SetWideColumns(*wide);
      for (const tables::WideColumn& column : *wide)
        wideAbout.emplace_back("wide_column", column.name + ": " + std::string(measures::MeasureName(column.measure)) +
                                                  " of behaviour " + std::to_string(column.behaviour) + " (" +
                                                  column.behaviourText + ")");
    }
    output->Add(*pending[i]);
    pending[i].reset();
    for (const auto& [step, count] : pooledOf[i]) pooled[step] += count;
    pooledOf[i].clear();
    if (pooledTexts.empty()) pooledTexts = std::move(textsOf[i]);
    for (const std::string& note : notes[i]) run.Note("warning: " + o.data[i] + ": " + note);
    output->Passed(i);
    ++exported;
    about.emplace_back("data_file", o.data[i]);
    about.emplace_back("spec_file", FindSpecFile(o.data[i], o.study.spec));
    AddWarningsAbout(about, o.data[i], outcome);
  };
  try {
    RunInOrder(o.data.size(), o.common.jobs, work, deliver, *progress);
    progress->Finish();
    // Tables without a file in them would only hide that every file failed.
    if (exported == 0 || run.NothingSelected()) return run.Finish(nullptr);
    about.insert(about.end(), wideAbout.begin(), wideAbout.end());
    if (o.pooled) {
      tables::FileRows rows(format);
      tables::WritePooledTransitions(pooled, pooledTexts, rows);
      output->Add(rows);
    }
    output->Commit(about);
  } catch (const Interrupted&) {
    return kExitInterrupted;
  } catch (const Failure& failure) {
    run.Tell(failure);  // the output itself failed: nothing of it is left
    return kExitFailed;
  }
  run.summary().bytesWritten = output->BytesWritten();
  run.summary().where = output->Where();
  output->RemoveEarlier(run);
  return run.Finish(nullptr);
}

}  // namespace

void AddExportCommand(CLI::App& app, CommandAction& chosen) {
  auto o = std::make_shared<ExportOptions>();
  CLI::App* command = app.add_subcommand(
      "export",
      "Write the sessions, intervals, totals, behaviour sequence and transitions of data files as tables for R, "
      "pandas or a spreadsheet, and a wide table of one row per session with each behaviour's measures (its "
      "columns named in the table columns): CSV or TSV (one file per table) or XLSX (one sheet per table). Texts "
      "are UTF-8; in TSV, tabs and line ends inside a text become blanks.");
  AddStudyOptions(*command, o->study);
  AddFilterOptions(*command, o->filter);
  command->add_option("--format", o->format, "csv (default), tsv or xlsx (default when -o ends in .xlsx)")
      ->check(CLI::IsMember({"csv", "tsv", "xlsx"}))
      ->type_name("FORMAT");
  command
      ->add_option("-o,--output", o->output,
                   "csv, tsv: the folder of the tables (DIR/sessions.csv, ...; default: the current folder; made, "
                   "with the folders above it, when missing); "
                   "xlsx: the workbook (default: export.xlsx)")
      ->type_name("PATH");
  command->add_flag("--force", o->force,
                    "replace outputs that exist; in a folder named with -o, also remove the earlier tables this run "
                    "does not write (it may hold nothing else)");
  // A bin is whole seconds, 1 up to the longest test a header can hold (999
  // minutes); whether it is a whole number of a file's accumulation
  // intervals is told for each file.
  command
      ->add_option("--bin", o->tables.binSeconds,
                   "sum the intervals into bins of this many seconds, a whole number of each session's "
                   "accumulation interval (the last bin may be shorter)")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            constexpr long kLongestTestSeconds = 999 * 60;
            const bool digits =
                !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos;
            const long seconds = digits ? std::stol(text) : 0;
            if (seconds < 1 || seconds > kLongestTestSeconds)
              return "'" + text + "' is not a whole number of seconds from 1 to " +
                     std::to_string(kLongestTestSeconds) + " (999 minutes, the longest test)";
            return "";
          },
          "WHOLE in [1 - 59940]"))
      ->type_name("SECONDS");
  command->add_flag("--pooled", o->pooled,
                    "also the table transitions_pooled: the transitions of every file, section and subject summed");
  command
      ->add_option("--lag", o->tables.lag,
                   "count a transition between a subject's entries N apart in the sequence (default: 1, the next)")
      ->check(CLI::Range(1, 1000))
      ->type_name("N");
  // One pivot for date_iso and --date. It is taken as it is parsed, before
  // --date is read at the end of the command line, wherever it stands.
  command
      ->add_option_function<int>(
          "--century-pivot",
          [o](const int& pivot) {
            o->tables.centuryPivot = pivot;
            if (std::string problem = o->filter.SetCenturyPivot(pivot); !problem.empty())
              throw CLI::ValidationError(problem);
          },
          "two-digit years from YY to 99 are 19YY, below it 20YY, in date_iso and --date (default: 70)")
      ->check(CLI::Range(0, 99))
      ->trigger_on_parse()
      ->type_name("YY");
  AddCommonOptions(*command, o->common);
  AddDataFiles(*command, o->data);
  command->callback([o, &chosen] { chosen = [o] { return RunExport(*o); }; });
}

}  // namespace vigilon::cli
