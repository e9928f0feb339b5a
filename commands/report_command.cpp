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

// One run of report: each file's reports made by its worker and written in
// argument order, into one output or, with --output-dir, into a file of
// each data file's own, all put into place at the end.
class ReportRun {
 public:
  explicit ReportRun(const ReportOptions& o) : o_(o), run_("report", o.common) {}

  int Run() {
    if (const std::optional<int> refused = OpenOutputs()) return *refused;
    ordered_ = std::make_unique<OrderedOutput>(o_.data.size(), output_.get());
    progress_ = run_.MakeProgress(o_.data);
    if (auto status = run_.RunFiles(
            o_.data.size(), [&](size_t i) { return ReportFile(i); },
            [&](size_t i, FileOutcome& outcome) { OwnFiles() ? DeliverOwn(i, outcome) : Deliver(i, outcome); },
            *progress_, [&](size_t i) { ordered_->WhileWaiting(i); }))
      return *status;
    if (OwnFiles()) PublishOwn();
    return run_.Finish(output_.get());
  }

 private:
  bool OwnFiles() const { return !o_.outputDir.empty(); }
  // --output-dir: DIR/<data file name>.PRN for each.
  std::string OwnReport(const std::string& path) const { return NamedInFolder(o_.outputDir, path, kReportEnding); }

  // The one output, or the folder of the files' own: two data files of one
  // name are refused before anything is written, and the folder is made
  // (with those above it) when missing. The exit status when neither can be.
  std::optional<int> OpenOutputs() {
    if (!OwnFiles()) {
      if (!(output_ = run_.OpenOutput(o_.output, o_.append, o_.force))) return kExitFailed;
      return std::nullopt;
    }
    if (std::optional<std::string> clash = OutputNameClash(
            o_.data, [&](const std::string& path) { return OwnReport(path); },
            "give data files of different names, or -o FILE for one report of them")) {
      run_.Tell(*clash);
      return kExitBadUse;
    }
    if (!(folder_ = MakeOutputFolder(run_, o_.outputDir, o_.force, IsReportName))) return kExitFailed;
    return std::nullopt;
  }

  // A worker's file: each session's report goes on at once, so that memory
  // holds one at a time.
  FileOutcome ReportFile(size_t i) {
    TextBuffer buffer;
    FileBytes& bytes = ordered_->Of(i);
    SessionWalk walk;
    walk.onSession = [&](FileEngine& engine, DataFileReader&) {
      ReportSession(engine.program(), FileSinkTo(buffer));
      bytes.Append(buffer.Bytes());
      buffer.Bytes().clear();
    };
    return WalkDataFile(o_.data[i], o_.study, o_.filter, *progress_, walk);
  }

  void Deliver(size_t i, FileOutcome& outcome) {
    ordered_->Deliver(i, outcome);
    run_.Deliver(o_.data[i], outcome, nullptr);
  }

  // --output-dir: the file's own report, sealed when complete (its
  // descriptor is not kept until the end).
  void DeliverOwn(size_t i, FileOutcome& outcome) {
    std::unique_ptr<OutputFile> file;
    if (!outcome.failure) {
      try {
        file = std::make_unique<OutputFile>(OwnReport(o_.data[i]), OutputModeOf(o_.append, o_.force),
                                            kExistingOutputAdvice);
        ordered_->DeliverTo(i, outcome, [&](std::string_view bytes) { file->Write(bytes); });
        file->Seal();
      } catch (Failure& failure) {
        outcome.failure = std::move(failure);
        file.reset();
      }
    } else {
      ordered_->DeliverTo(i, outcome, nullptr);
    }
    run_.Deliver(o_.data[i], outcome, nullptr);
    if (file) perFile_.push_back(std::move(file));
  }

  // --output-dir: every file into place, then the folder's earlier reports
  // that this run did not write again removed. Nothing kept, nothing to
  // name: the folder is gone again.
  void PublishOwn() {
    if (run_.NothingSelected()) perFile_.clear();
    std::uint64_t bytes = 0;
    size_t committed = 0;
    std::map<std::string, size_t> states;  // new, replaced, appended: how many of each
    std::vector<std::string> written;
    for (auto& file : perFile_) {
      try {
        file->Commit();
        bytes += file->BytesWritten();
        ++committed;
        ++states[file->State()];
        written.push_back(file->Path());
      } catch (const Failure& failure) {
        run_.Tell(failure);
      }
    }
    if (committed > 0) folder_->Keep();
    run_.summary().bytesWritten = bytes;
    if (committed > 0) {
      std::string where = o_.outputDir + " (" + Counted(static_cast<long long>(committed), "file", "files");
      for (const auto& [state, count] : states)
        where += ", " + (count == committed ? state : std::to_string(count) + " " + state);
      run_.summary().where = where + ")";
    }
    folder_->RemoveEarlier(run_, written);
  }

  const ReportOptions& o_;
  CommandRun run_;
  std::unique_ptr<CommandFolder> folder_;
  std::unique_ptr<Output> output_;
  std::unique_ptr<OrderedOutput> ordered_;
  std::unique_ptr<Progress> progress_;
  std::vector<std::unique_ptr<OutputFile>> perFile_;
};

int RunReport(const ReportOptions& o) { return ReportRun(o).Run(); }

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
