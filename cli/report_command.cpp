// report: the session reports of job 3, every record answered Y.

#include "cli/command.h"
#include "console/memory_outputs.h"
#include "report/report.h"
#include "report/report_sink.h"

namespace vigilon::cli {

namespace {

struct ReportOptions {
  CommonOptions common;
  StudyOptions study;
  RecordFilter filter;
  std::string output;
  std::string outputDir;
  bool append = false;
  std::vector<std::string> data;
};

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reports go one of two ways: joined in one output opened before any file is read, or, with
// outputDir set, into a file for each data file. In the second case output stays null, and the
// finished files wait in perFile until the run has got through its data.
int RunReport(const ReportOptions& o) {
  CommandRun run("report", o.common);
  std::unique_ptr<Output> output;
  std::vector<std::unique_ptr<OutputFile>> perFile;  // --output-dir: committed together at the end
  if (o.outputDir.empty() && !(output = run.OpenOutput(o.output, o.append))) return kExitFailed;
  auto progress = run.MakeProgress(o.data);
  auto work = [&](size_t i) {
    // The buffer belongs to this call, so one data file's report text cannot mix with another's;
    // its sessions are added to it in turn and the bytes moved out at the end.
    TextBuffer buffer;
    SessionWalk walk;
    walk.onSession = [&](EngineRig& rig, DataFileReader&) { ReportSession(rig.program(), FileSinkTo(buffer)); };
    walk.bytes = [&](EngineRig&) { return std::move(buffer.Bytes()); };
    return WalkDataFile(o.data[i], o.study, o.filter, *progress, walk);
  };
  std::uint64_t dirBytes = 0;
  auto deliver = [&](size_t i, FileOutcome& outcome) {
    if (o.outputDir.empty()) {
      run.Deliver(o.data[i], outcome, output.get());
      return;
    }
    std::unique_ptr<OutputFile> file;
    if (!outcome.failure) {
      try {
        // The data file's folder is dropped but its extension stays: data/RAT1.DAT with the folder
        // out gives out/RAT1.DAT.PRN.
        file = std::make_unique<OutputFile>(o.outputDir + "/" + BaseName(o.data[i]) + ".PRN",
                                            o.append ? OutputFile::Mode::Append : OutputFile::Mode::New);
        file->Write(outcome.bytes);
        file->Seal();  // complete: its descriptor is not kept until the end
      } catch (Failure& failure) {
        // An output that cannot be made, written or sealed becomes the data file's own failure,
        // which Deliver below is then given. Dropping the file keeps it out of the byte count and
        // out of the commits.
        outcome.failure = std::move(failure);
        file.reset();
      }
    }
    run.Deliver(o.data[i], outcome, nullptr);
    if (file) {
      dirBytes += file->BytesWritten();
      perFile.push_back(std::move(file));
    }
  };
  // A status here ends the command before the commit loop, so the files in perFile are not
  // committed.
  if (auto status = run.RunFiles(o.data.size(), work, deliver, *progress)) return *status;
  if (!o.outputDir.empty()) {
    for (auto& file : perFile) {
      try {
        file->Commit();
      } catch (const Failure& failure) {
        // A failed commit is told and the loop goes on, so the remaining files still get their
        // commit.
        run.Tell(failure);
      }
    }
    run.summary().bytesWritten = dirBytes;
    run.summary().where = o.outputDir + " (" + std::to_string(perFile.size()) + " files, " +
                          (o.append ? "appended or new" : "new") + ")";
  }
  return run.Finish(output.get());
}

}  // namespace

void AddReportCommand(CLI::App& app, CommandAction& chosen) {
  // The options are bound to fields of this object, which CLI11 fills while parsing, after this
  // function has returned. The callback and the chosen action each hold the shared pointer, so the
  // fields are still alive when RunReport reads them.
  auto o = std::make_shared<ReportOptions>();
  CLI::App* command = app.add_subcommand(
      "report", "Write the session reports of CREATE PRINTER FORMATTED FILE, every record answered Y.");
  AddStudyOptions(*command, o->study);
  AddFilterOptions(*command, o->filter);
  CLI::Option* out = command->add_option("-o,--output", o->output, "the report file (default: standard output)")
                         ->type_name("FILE");
  command->add_option("--output-dir", o->outputDir, "one report per data file: DIR/<data file name>.PRN")
      ->type_name("DIR")
      ->excludes(out);
  command->add_flag("--append", o->append, "add to an existing report file (as the menu's job 3 does)");
  AddCommonOptions(*command, o->common);
  AddDataFiles(*command, o->data);
  command->callback([o, &chosen] { chosen = [o] { return RunReport(*o); }; });
}

}  // namespace vigilon::cli
