// report: the session reports of job 3, every record answered Y.

#include <map>

#include "commands/command.h"
#include "commands/runner/ordered_output.h"
#include "commands/outputs/output_folder.h"
#include "commands/outputs/output_names.h"
#include "engine/files/memory_outputs.h"
#include "engine/report/report.h"
#include "engine/report/report_sink.h"
#include "engine/text/counted.h"

namespace vigilon::cli {

namespace {

// --output-dir: DIR/<data file name>.PRN for each data file.
constexpr const char* kReportEnding = ".PRN";

// Whether a name in the reports' folder is one a report of some data file
// is given.
bool IsReportName(const std::string& name) {
  return name.size() > std::string_view(kReportEnding).size() && name.ends_with(kReportEnding);
}

struct ReportOptions {
  CommonOptions common;
  StudyOptions study;
  RecordFilter filter;
  std::string output;
  std::string outputDir;
  bool append = false;
  bool force = false;
  std::vector<std::string> data;
};

int RunReport(const ReportOptions& o) {
  CommandRun run("report", o.common);
  // --output-dir: DIR/<data file name>.PRN for each; two data files of one
  // name are refused before anything is written, and the folder is made
  // (with those above it) when missing.
  auto ownReport = [&](const std::string& path) { return NamedInFolder(o.outputDir, path, kReportEnding); };
  std::unique_ptr<CommandFolder> folder;
  if (!o.outputDir.empty()) {
    if (std::optional<std::string> clash = OutputNameClash(
            o.data, ownReport, "give data files of different names, or -o FILE for one report of them")) {
      run.Tell(*clash);
      return kExitBadUse;
    }
    if (!(folder = MakeOutputFolder(run, o.outputDir, o.force, IsReportName))) return kExitFailed;
  }
  std::unique_ptr<Output> output;
  if (o.outputDir.empty() && !(output = run.OpenOutput(o.output, o.append, o.force))) return kExitFailed;
  OrderedOutput ordered(o.data.size(), output.get());
  auto progress = run.MakeProgress(o.data);
  auto work = [&](size_t i) {
    // Each session's report goes on at once: memory holds one at a time.
    TextBuffer buffer;
    FileBytes& bytes = ordered.Of(i);
    SessionWalk walk;
    walk.onSession = [&](FileEngine& engine, DataFileReader&) {
      ReportSession(engine.program(), FileSinkTo(buffer));
      bytes.Append(buffer.Bytes());
      buffer.Bytes().clear();
    };
    return WalkDataFile(o.data[i], o.study, o.filter, *progress, walk);
  };
  // --output-dir: one file per data file, each sealed when complete and all
  // put into place at the end.
  std::vector<std::unique_ptr<OutputFile>> perFile;
  auto deliverOwn = [&](size_t i, FileOutcome& outcome) {
    std::unique_ptr<OutputFile> file;
    if (!outcome.failure) {
      try {
        file =
            std::make_unique<OutputFile>(ownReport(o.data[i]), OutputModeOf(o.append, o.force), kExistingOutputAdvice);
        ordered.DeliverTo(i, outcome, [&](std::string_view bytes) { file->Write(bytes); });
        file->Seal();  // complete: its descriptor is not kept until the end
      } catch (Failure& failure) {
        outcome.failure = std::move(failure);
        file.reset();
      }
    } else {
      ordered.DeliverTo(i, outcome, nullptr);
    }
    run.Deliver(o.data[i], outcome, nullptr);
    if (file) perFile.push_back(std::move(file));
  };
  auto deliver = [&](size_t i, FileOutcome& outcome) {
    if (!o.outputDir.empty()) return deliverOwn(i, outcome);
    ordered.Deliver(i, outcome);
    run.Deliver(o.data[i], outcome, nullptr);
  };
  auto whileWaiting = [&](size_t i) { ordered.WhileWaiting(i); };
  if (auto status = run.RunFiles(o.data.size(), work, deliver, *progress, whileWaiting)) return *status;
  if (!o.outputDir.empty() && run.NothingSelected()) perFile.clear();
  if (!o.outputDir.empty()) {
    std::uint64_t bytes = 0;
    size_t committed = 0;
    std::map<std::string, size_t> states;  // new, replaced, appended: how many of each
    std::vector<std::string> written;
    for (auto& file : perFile) {
      try {
        file->Commit();
        bytes += file->BytesWritten();
        ++committed;
        ++states[file->State()];
        written.push_back(file->Path());
      } catch (const Failure& failure) {
        run.Tell(failure);
      }
    }
    if (committed > 0) folder->Keep();
    run.summary().bytesWritten = bytes;
    // Nothing kept, nothing to name: the folder is gone again.
    if (committed > 0) {
      std::string where = o.outputDir + " (" + Counted(static_cast<long long>(committed), "file", "files");
      for (const auto& [state, count] : states)
        where += ", " + (count == committed ? state : std::to_string(count) + " " + state);
      run.summary().where = where + ")";
    }
    folder->RemoveEarlier(run, written);
  }
  return run.Finish(output.get());
}

}  // namespace

void AddReportCommand(CLI::App& app, CommandAction& chosen) {
  auto o = std::make_shared<ReportOptions>();
  CLI::App* command = app.add_subcommand(
      "report", "Write the session reports of CREATE PRINTER FORMATTED FILE, every record answered Y.");
  AddStudyOptions(*command, o->study);
  AddFilterOptions(*command, o->filter);
  CLI::Option* out =
      command->add_option("-o,--output", o->output, "the report file (default: standard output)")->type_name("FILE");
  command
      ->add_option("--output-dir", o->outputDir,
                   "one report per data file, DIR/DATA.PRN; DIR is made, with the folders above it, when missing")
      ->type_name("DIR")
      ->excludes(out);
  CLI::Option* append =
      command->add_flag("--append", o->append, "add to an existing report file (as the menu's job 3 does)");
  command
      ->add_flag("--force", o->force,
                 "replace report files that exist; with --output-dir, also remove the earlier reports this run "
                 "does not write (DIR may hold nothing else)")
      ->excludes(append);
  AddCommonOptions(*command, o->common);
  AddDataFiles(*command, o->data);
  command->callback([o, &chosen] { chosen = [o] { return RunReport(*o); }; });
}

}  // namespace vigilon::cli
