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

// One run of export: each file's rows made by its worker and kept apart
// until it has been read whole, then added in the order the files were
// named; the tables completed and put into place at the end.
class ExportRun {
 public:
  explicit ExportRun(const ExportOptions& o)
      : o_(o),
        run_("export", o.common),
        format_(FormatOf(o)),
        pending_(o.data.size()),
        notes_(o.data.size()),
        wideOf_(o.data.size()),
        pooledOf_(o.data.size()),
        textsOf_(o.data.size()) {}

  int Run() {
    std::string path = o_.output;
    if (path.empty() && format_ == tables::ExportFormat::Xlsx) path = "export.xlsx";
    try {
      output_ = std::make_unique<ExportTables>(format_, path, o_.force, o_.pooled);
    } catch (const Failure& failure) {
      run_.Tell(failure);
      return kExitFailed;
    }
    progress_ = run_.MakeProgress(o_.data);
    try {
      RunInOrder(
          o_.data.size(), o_.common.jobs, [&](size_t i) { return ReadFile(i); },
          [&](size_t i, FileOutcome& outcome) { Deliver(i, outcome); }, *progress_);
      progress_->Finish();
      // Tables without a file in them would only hide that every file failed.
      if (exported_ == 0 || run_.NothingSelected()) return run_.Finish(nullptr);
      about_.insert(about_.end(), wideAbout_.begin(), wideAbout_.end());
      if (o_.pooled) {
        tables::FileRows rows(format_);
        tables::WritePooledTransitions(pooled_, pooledTexts_, rows);
        output_->Add(rows);
      }
      output_->Commit(about_);
    } catch (const Interrupted&) {
      return kExitInterrupted;
    } catch (const Failure& failure) {
      run_.Tell(failure);  // the output itself failed: nothing of it is left
      return kExitFailed;
    }
    run_.summary().bytesWritten = output_->BytesWritten();
    run_.summary().where = output_->Where();
    output_->RemoveEarlier(run_);
    return run_.Finish(nullptr);
  }

 private:
  // A worker's file: its rows, and what the tables noted of it.
  FileOutcome ReadFile(size_t i) {
    auto rows = std::make_unique<tables::FileRows>(format_, output_->Spills(i));
    std::optional<tables::TableBuilder> builder;
    auto tablesOf = [&](FileEngine& engine) -> tables::TableBuilder& {
      if (!builder) {
        const StudyParameters& study = engine.program().study;
        builder.emplace(study, o_.tables, *rows);
        builder->BeginFile(o_.data[i]);
        std::vector<std::string> texts;
        for (int b = 1; b <= study.behaviourCount; ++b)
          texts.push_back(PcTextToUtf8(study.behaviourDescriptions[static_cast<size_t>(b)]));
        wideOf_[i] = tables::WideColumnsOf(texts);
      }
      return *builder;
    };
    SessionWalk walk;
    walk.onSession = [&](FileEngine& engine, DataFileReader& reader) {
      Told(reader.RecordPosition(), [&] {
        tablesOf(engine).Session(static_cast<int>(reader.RecordPosition()), engine.program().record,
                                 engine.program().dataFile);
      });
    };
    walk.onSection = [&](FileEngine& engine, DataFileReader& reader) {
      Told(0, [&] { tablesOf(engine).SequenceSection(reader, engine.program().record); });
    };
    FileOutcome outcome = WalkDataFile(o_.data[i], o_.study, o_.filter, *progress_, walk);
    if (!outcome.failure) {
      pending_[i] = std::move(rows);
      if (builder) {
        notes_[i] = builder->TakeNotes();
        pooledOf_[i] = builder->Pooled();
        textsOf_[i] = builder->Descriptions();
      }
    }
    return outcome;
  }

  // A record the tables cannot take fails its file, named like a read failure.
  static void Told(long record, const std::function<void()>& step) {
    try {
      step();
    } catch (const tables::TableError& error) {
      Failure failure;
      failure.record = record;
      failure.reason = error.what();
      throw failure;
    }
  }

  // A file's rows added in its turn. A study of other behaviours than the
  // wide table's columns cannot add rows to it: the file fails, so that no
  // table holds it.
  void Deliver(size_t i, FileOutcome& outcome) {
    if (!outcome.failure && wideOf_[i] && wide_ && *wideOf_[i] != *wide_) {
      Failure failure;
      failure.file = o_.data[i];
      failure.reason = "its study's behaviours differ from those of the wide table's columns, from " + wideFrom_ +
                       "'s study: export the two studies apart";
      outcome.failure = std::move(failure);
      outcome.salvagedFailure.reset();
      pending_[i].reset();
    }
    run_.Deliver(o_.data[i], outcome, nullptr);
    if (outcome.failure) return output_->Passed(i);
    if (wideOf_[i] && !wide_) SetWideColumns(i);
    output_->Add(*pending_[i]);
    pending_[i].reset();
    for (const auto& [step, count] : pooledOf_[i]) pooled_[step] += count;
    pooledOf_[i].clear();
    if (pooledTexts_.empty()) pooledTexts_ = std::move(textsOf_[i]);
    for (const std::string& note : notes_[i]) run_.Note("warning: " + o_.data[i] + ": " + note);
    output_->Passed(i);
    ++exported_;
    about_.emplace_back("data_file", o_.data[i]);
    about_.emplace_back("spec_file", FindSpecFile(o_.data[i], o_.study.spec));
    AddWarningsAbout(about_, o_.data[i], outcome);
  }

  // The first file added fixes the wide table's columns.
  void SetWideColumns(size_t i) {
    wide_ = wideOf_[i];
    wideFrom_ = o_.data[i];
    output_->SetWideColumns(*wide_);
    for (const tables::WideColumn& column : *wide_)
      wideAbout_.emplace_back("wide_column", column.name + ": " + std::string(measures::MeasureName(column.measure)) +
                                                 " of behaviour " + std::to_string(column.behaviour) + " (" +
                                                 column.behaviourText + ")");
  }

  const ExportOptions& o_;
  CommandRun run_;
  const tables::ExportFormat format_;
  std::unique_ptr<ExportTables> output_;
  std::unique_ptr<Progress> progress_;
  tables::AboutItems about_ = {{"program", "vigilon-support export"}, {"version", kVersion}, {"exported", Now()}};
  // Each file's rows, kept apart until it has been read whole, and what
  // the tables noted of it.
  std::vector<std::unique_ptr<tables::FileRows>> pending_;
  std::vector<std::vector<std::string>> notes_;
  // Each file's wide columns, from its study; the first file added fixes
  // those of the wide table.
  std::vector<std::optional<tables::WideColumns>> wideOf_;
  std::optional<tables::WideColumns> wide_;
  std::string wideFrom_;
  tables::AboutItems wideAbout_;  // after the files
  // Each file's transitions summed, and of the files added those summed,
  // with the behaviour texts of the first.
  std::vector<tables::PooledSteps> pooledOf_;
  std::vector<std::vector<std::string>> textsOf_;
  tables::PooledSteps pooled_;
  std::vector<std::string> pooledTexts_;
  size_t exported_ = 0;
};

int RunExport(const ExportOptions& o) { return ExportRun(o).Run(); }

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
