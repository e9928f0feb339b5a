#pragma once
// The command-line front end's framework. A command is a CLI11 subcommand
// added by one function of the form
//
//     void AddReportCommand(CLI::App& app, CommandAction& chosen);
//
// listed in cli/command_line.cpp. The function adds the subcommand and its
// options (the shared groups below), and a callback that sets `chosen` to
// the command's run; the run gives the exit status. A command over data
// files (see report_command.cpp) typically:
//
//     CommandRun run("report", common);              // tells failures, keeps the summary
//     std::unique_ptr<Output> output = run.OpenOutput(path, append);
//     if (!output) return kExitFailed;
//     auto progress = run.MakeProgress(paths);       // the progress line
//     auto work = [&](size_t i) {                    // on a worker thread
//       TextBuffer buffer;                           // this file's bytes
//       SessionWalk walk;
//       walk.onSession = [&](FileEngine& engine, DataFileReader&) { ... engine.program().record ... };
//       walk.bytes = [&](FileEngine&) { return std::move(buffer.Bytes()); };
//       return WalkDataFile(paths[i], study, filter, *progress, walk);
//     };
//     auto deliver = [&](size_t i, FileOutcome& o) { run.Deliver(paths[i], o, output.get()); };
//     if (auto status = run.RunFiles(paths.size(), work, deliver, *progress)) return *status;
//     return run.Finish(output.get());               // commits, summary, exit status
//
// Exit status: 0 all went well, 1 a file failed (the others were still
// done), 2 a bad command line, 130 interrupted. A failure is one line on
// standard error: "vigilon-support report: FILE: record 3, byte 1234: REASON".

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/file_engine.h"
#include "commands/runner/parallel_files.h"
#include "commands/outputs/output_file.h"
#include "commands/runner/progress.h"
#include "commands/record_filter.h"
#include "engine/data/data_file_reader.h"
#include "engine/trap/exit_status.h"
#include "engine/trap/failure_policy.h"
#include "analysis/tables/table_output.h"
#include "engine/text/run_summary.h"

namespace vigilon::cli {

using CommandAction = std::function<int()>;

// A number above 0 (--jobs), told in the option's own words.
const CLI::Validator& Positive();

// --jobs N (default: the number of cores), --quiet and --verbose.
struct CommonOptions {
  int jobs = DefaultJobs();
  bool quiet = false;    // no progress line, no summary
  bool verbose = false;  // the summary also when standard error is no terminal
};
void AddCommonOptions(CLI::App& command, CommonOptions& options);

// --spec FILE, --hide-condition and --salvage.
struct StudyOptions {
  std::optional<std::string> spec;
  bool hideCondition = false;
  // A file that fails keeps its whole session records before the failure.
  bool salvage = false;
  // Every warning a misfit of its file.
  bool strict = false;
};
void AddStudyOptions(CLI::App& command, StudyOptions& options, bool hideCondition = true);

// --subject, --condition, --date, --records.
void AddFilterOptions(CLI::App& command, RecordFilter& filter);

// DATA... (one or more, existing or not: a missing file is a failure of
// its own, told when its turn comes).
void AddDataFiles(CLI::App& command, std::vector<std::string>& paths, const char* name = "DATA");

// One run of a command: tells failures, keeps the summary.
class CommandRun {
 public:
  CommandRun(std::string name, const CommonOptions& options);

  // The output for -o FILE (added to with --append, replaced with --force),
  // or standard output when `path` is empty; nullptr (told) when the file
  // cannot be opened, or exists and neither says what to do with it.
  std::unique_ptr<Output> OpenOutput(const std::string& path, bool append, bool replace = false);
  // One line on standard error; the run's status becomes 1.
  void Tell(const Failure& failure);
  void Tell(const std::string& line);
  // One line on standard error that fails nothing (a warning, a note).
  void Note(const std::string& line);
  // Whether a failure was told: the status will be 1.
  bool Failed() const { return failed_; }
  // A progress line over these input files (wiped before every told line;
  // none when the output is standard output on a terminal).
  std::unique_ptr<Progress> MakeProgress(const std::vector<std::string>& paths,
                                         Progress::Labels labels = {"files", "sessions"});
  // Adds a file's outcome: its counts to the summary, its bytes to `output`
  // (none when it failed: the failure is told instead), its warnings told.
  void Deliver(const std::string& path, FileOutcome& outcome, Output* output);
  // Runs the files (RunInOrder); gives nothing when all were delivered, else
  // the status to exit with: 130 on an interrupt, 1 when the output itself
  // failed (told; the output is then left as it was).
  // `whileWaiting` as RunInOrder's (an OrderedOutput's WhileWaiting).
  std::optional<int> RunFiles(size_t count, const std::function<FileOutcome(size_t)>& work,
                              const std::function<void(size_t, FileOutcome&)>& deliver, Progress& progress,
                              const std::function<void(size_t)>& whileWaiting = nullptr);
  // Commits the output, prints the summary (when Summarising), gives the status.
  int Finish(Output* output);
  // Whether the files read gave no session at all to the outputs: none
  // held one, the filters took none, or --salvage kept none. Such a run
  // failed, told once (status 1), and writes nothing; a command checks it
  // before it commits what it made.
  bool NothingSelected();
  // For a command whose inputs are no sessions (merge copies, pdf draws
  // reports): NothingSelected never holds.
  void ReadsNoSessions() { readsSessions_ = false; }
  // The run ends with its summary: standard error is a terminal, or
  // --verbose; never with --quiet. A script's log holds only what failed.
  bool Summarising() const;

  // One line for a file with warnings: how many, the first, and the check
  // command that lists them all; told whatever --quiet says.
  void TellWarnings(const std::string& path, const FileOutcome& outcome);

  RunSummary& summary() { return summary_; }
  const CommonOptions& options() const { return options_; }

 private:
  std::string name_;
  CommonOptions options_;
  RunSummary summary_;
  bool failed_ = false;
  bool salvaged_ = false;  // a failed file's sessions were kept
  bool nothingJudged_ = false, nothingTold_ = false;
  bool readsSessions_ = true;
  Progress* progress_ = nullptr;
  bool toStandardOutput_ = false;
};

// What a command does with the sessions of one data file.
struct SessionWalk {
  // For each session record the filter takes (the condition already masked
  // when it is to be hidden).
  std::function<void(FileEngine&, DataFileReader&)> onSession;
  // At the start of each behaviour sequence section (the field that began
  // it in the record); may read its entries with `reader` while !AtEnd().
  // What it leaves unread is read and judged before the walk goes on.
  std::function<void(FileEngine&, DataFileReader&)> onSection;
  // After the whole file has been read.
  std::function<void(FileEngine&, DataFileReader&)> onEnd;
  // The file's bytes for the output, once it has been read whole.
  std::function<std::string(FileEngine&)> bytes;
};

// Reads one data file with its study: the specification file (FindSpecFile),
// then every record through `filter`, the file judged as it is read
// (DataFileReader::JudgeFit); counts the sessions read and reported, adds
// the bytes read to `progress`. A failure is caught and given in the
// outcome, with the file's name, and nothing of the file is output. Under
// --salvage a failure of the file's contents keeps the output of what came
// before it: the outcome then carries it as salvagedFailure, its bytes are
// delivered, and CommandRun::Deliver tells it (with what was kept).
FileOutcome WalkDataFile(const std::string& path, const StudyOptions& study, const RecordFilter& filter,
                         Progress& progress, const SessionWalk& walk);

// A file's warnings as rows of a workbook's about sheet: how many, then
// each one kept, with the file's name.
void AddWarningsAbout(tables::AboutItems& about, const std::string& path, const FileOutcome& outcome);

// Notes the files a parsed command reads (its positional arguments, --spec
// and the spec files beside its data files) as the run's inputs, so that no
// output can be one of them; an input "-" is standard input, taken whole
// now (host/standard_input.h). The exit status when the run cannot start:
// "-" given twice or standard input a terminal (2), standard input that
// cannot be taken or standard output that is one of the inputs (1), told.
std::optional<int> NoteRunInputs(const CLI::App& command);

// The commands.
void AddReportCommand(CLI::App& app, CommandAction& chosen);
void AddPrintCommand(CLI::App& app, CommandAction& chosen);
void AddMergeCommand(CLI::App& app, CommandAction& chosen);
void AddCheckCommand(CLI::App& app, CommandAction& chosen);
void AddExportCommand(CLI::App& app, CommandAction& chosen);
void AddPdfCommand(CLI::App& app, CommandAction& chosen);
void AddPlotCommand(CLI::App& app, CommandAction& chosen);
void AddSummaryCommand(CLI::App& app, CommandAction& chosen);
void AddAgreeCommand(CLI::App& app, CommandAction& chosen);

}  // namespace vigilon::cli
