// print: the printout of job 1, every record answered Y, to the printer.
// Each session's report is one print job, and the sequence section one of
// its own, as the menu sends them.

#include <cstdlib>
#include <optional>

#include "commands/command.h"
#include "commands/runner/ordered_output.h"
#include "commands/paper_options.h"
#include "commands/render_support.h"
#include "engine/files/output_buffer.h"
#include "host/options.h"
#include "host/posix_printer_port.h"
#include "host/published_file.h"
#include "host/signals.h"
#include "render/pdf_printer_port.h"
#include "render/render_error.h"
#include "engine/report/report.h"
#include "engine/report/report_sink.h"
#include "engine/report/sequence_coverage.h"

namespace vigilon::cli {

namespace {

struct PrintOptions {
  CommonOptions common;
  StudyOptions study;
  RecordFilter filter;
  bool sequence = false;
  bool force = false;
  std::string printer;
  PaperOptions page;  // of a .pdf printer
  std::vector<std::string> data;
};

// A file's printout beyond its bytes: where each print job ends in them (the
// sessions' jobs first, then one for each sequence section), and how much of
// each sequence section is printed.
struct Printout {
  std::vector<std::uint64_t> jobEnds;
  std::vector<SequenceCoverage> sections;
};

// A print job the printer did not print: the printing ends there.
struct PrinterStopped {};

// One run of print: the printer chosen and checked, each file's printout
// made by its worker and sent in argument order a print job at a time, and
// what the printer did told at the end.
class PrintRun {
 public:
  explicit PrintRun(const PrintOptions& o) : o_(o), run_("print", o.common), ordered_(o.data.size(), nullptr) {}

  int Run() {
    if (const std::optional<int> refused = SetUpPrinter()) return *refused;
    printouts_.resize(o_.data.size());
    progress_ = run_.MakeProgress(o_.data);
    std::optional<int> status;
    try {
      status = run_.RunFiles(
          o_.data.size(), [&](size_t i) { return PrintFile(i); },
          [&](size_t i, FileOutcome& outcome) { Deliver(i, outcome); }, *progress_);
    } catch (const PrinterStopped&) {
      printerStopped_ = true;
      status = kExitFailed;
    }
    return End(status);
  }

 private:
  // The printer, or the exit status of a printer that cannot be used: a
  // bad target or timeout, a PDF that would be lost or replaced, a printer
  // file that is one of the run's inputs.
  std::optional<int> SetUpPrinter() {
    char** const environment = ProcessEnvironment();
    target_ = o_.printer.empty() ? DefaultPrinterTarget(environment) : o_.printer;
    int timeoutMs = PosixPrinterPort::kDefaultTimeoutMs;
    if (const std::string badTimeout = PrinterTimeout(environment, timeoutMs); !badTimeout.empty()) {
      run_.Tell(badTimeout);
      return kExitBadUse;
    }
    streamPort_.emplace(target_, timeoutMs);
    // A target that cannot work at all, or a PDF that would be lost: a bad target.
    if (auto problem = streamPort_->CheckTarget()) {
      run_.Tell(*problem);
      return kExitBadUse;
    }
    if (auto existing = render::ExistingPdfTarget(target_, o_.force)) {
      run_.Tell(*existing + " (--force replaces it)");
      return kExitBadUse;
    }
    // Appending the printout to one of its own inputs, or replacing one.
    if (auto input = RunInputs::SameAs(target_)) {
      run_.Tell("the printer file '" + target_ + "' is the same file as '" + *input + "', which this run reads");
      return kExitFailed;
    }
    try {
      // Written beside its name and put into place once whole: over an old
      // file with --force, else never over one (made meanwhile, say).
      pdfPort_ = render::PdfPrinterFor(target_, render::DrawnName(target_), ChosenPaper(o_.page, environment),
                                       o_.page.marginInches, [target = target_, force = o_.force] {
                                         return std::make_unique<render::FileDestination<PublishedFile>>(target, force);
                                       });
    } catch (const render::BadPaper& bad) {
      run_.Tell(bad.what() + std::string(kPaperHint));
      return kExitBadUse;
    } catch (const render::RenderError& missing) {
      run_.Tell(missing.what());
      return kExitFailed;
    }
    if (pdfPort_) {
      pdfPort_->SetTitleSource([this] { return DocumentTitle(o_.data); });
      // An interrupt ends the drawing of a long PDF too.
      pdfPort_->SetCheck([] {
        if (InterruptRequested()) throw Interrupted{};
      });
    }
    return std::nullopt;
  }

  PrinterPort& Port() { return pdfPort_ ? static_cast<PrinterPort&>(*pdfPort_) : *streamPort_; }

  // A worker's file: each session's report a print job; the sequence
  // sections printed after the last session, in file order, each a job of
  // its own. The printout waits, in bounded memory, until its turn.
  FileOutcome PrintFile(size_t i) {
    Printout& printout = printouts_[i];
    FileBytes& bytes = ordered_.Of(i);
    std::uint64_t made = 0;
    // A print job's bytes go on as soon as its end has flushed the printer.
    auto endJob = [&](FileEngine& engine) {
      made += engine.Printed().size();
      bytes.Append(engine.Printed());
      engine.Printed().clear();
      printout.jobEnds.push_back(made);
    };
    SessionWalk walk;
    walk.onSession = [&](FileEngine& engine, DataFileReader&) {
      ReportSession(engine.program(), PrinterSink(engine.program()));
      endJob(engine);
    };
    FileBytes sectionsHeld;
    std::uint64_t sectionsMade = 0;
    std::vector<std::uint64_t> sectionEnds;
    auto holdSection = [&](FileEngine& engine) {
      sectionsMade += engine.Printed().size();
      sectionsHeld.Append(engine.Printed());
      engine.Printed().clear();
      sectionEnds.push_back(sectionsMade);
    };
    if (o_.sequence) {
      walk.onSection = [&](FileEngine& engine, DataFileReader& reader) {
        WriteSequenceSection(engine.program(), reader);
        holdSection(engine);
        // The entries beyond the printed section's limit, counted on from
        // where it stopped (a last pair without its behaviour is an entry).
        long more = 0;
        reader.ReadLaterEntries([&](double, std::optional<double>) { ++more; });
        printout.sections.push_back(more == 0
                                        ? SequenceCoverage{1, 1}
                                        : SequenceCoverage{kPrintedSequenceEntries, kPrintedSequenceEntries + more});
      };
      walk.onEnd = [&](FileEngine& engine, DataFileReader& reader) {
        // A file without a section prints the section's heading alone, as
        // the menu's job does when asked to.
        if (sectionEnds.empty()) {
          WriteSequenceSection(engine.program(), reader);
          holdSection(engine);
        }
        sectionsHeld.Drain([&](std::string_view held) { bytes.Append(held); });
        for (std::uint64_t end : sectionEnds) printout.jobEnds.push_back(made + end);
        made += sectionsMade;
      };
    }
    walk.bytes = [&](FileEngine& engine) {
      if (!engine.Printed().empty()) endJob(engine);  // output outside any job is a job of its own
      return std::string();
    };
    return WalkDataFile(o_.data[i], o_.study, o_.filter, *progress_, walk);
  }

  // A file's printout, in the pieces it waited in, cut into its print jobs
  // and sent; the parts of its sequence sections left unprinted, noted.
  void Deliver(size_t i, FileOutcome& outcome) {
    const long sessions = outcome.sessionsReported;
    run_.Deliver(o_.data[i], outcome, nullptr);
    const std::vector<std::uint64_t> ends = std::move(printouts_[i].jobEnds);
    std::uint64_t at = 0, jobStart = 0;
    size_t job = 0;
    bool inJob = false;
    PrinterPort& port = Port();
    auto print = [&](std::string_view bytes) {
      while (!bytes.empty() && job < ends.size()) {
        const size_t piece = static_cast<size_t>(std::min<std::uint64_t>(bytes.size(), ends[job] - at));
        try {
          if (!inJob) port.BeginJob();
          inJob = true;
          size_t taken = 0;
          WriteEvery(
              bytes.substr(0, piece), [&](const char* data, size_t size) { return port.Write(data, size); }, taken);
          at += piece;
          bytes.remove_prefix(piece);
          if (at < ends[job]) continue;
          port.EndJob();
        } catch (const BasicError&) {
          throw PrinterStopped{};
        }
        inJob = false;
        if (static_cast<long>(job) < sessions) ++sessionsPrinted_;
        bytesSent_ += at - jobStart;
        jobStart = at;
        ++job;
      }
    };
    ordered_.DeliverTo(i, outcome, print);
    if (outcome.failure) return;
    const std::vector<SequenceCoverage>& sections = printouts_[i].sections;
    for (size_t section = 0; section < sections.size(); ++section) {
      std::string shortfall = SequenceShortfall(o_.data[i], sections[section], sections.size() > 1 ? section + 1 : 0);
      if (!shortfall.empty()) shortfalls_.push_back(shortfall);
    }
  }

  // The printer released (a PDF made), or abandoned after an interrupt;
  // then told after the end, as the menu tells it: the printer's failures
  // in the system's words, a command's last failed run and its last error
  // lines, the jobs printed and never printed; then a sequence printed in
  // part; then the summary, which counts only what reached the printer.
  int End(std::optional<int> status) {
    bool interrupted = status == kExitInterrupted;
    std::string pdfFailure;
    try {
      if (interrupted) {
        streamPort_->Abandon();  // and a PDF is never made
      } else {
        Port().Release();
      }
    } catch (const BasicError& error) {
      printerStopped_ = printerStopped_ || !pdfPort_;
      if (pdfPort_) pdfFailure = error.message;
    } catch (const Interrupted&) {
      streamPort_->Abandon();
      interrupted = true;
    }
    if (interrupted) status = kExitInterrupted;
    const bool allPrinted =
        pdfPort_ ? pdfFailure.empty() && !interrupted : streamPort_->AllPrinted() && !printerStopped_;
    for (const std::string& line : streamPort_->Report()) {
      if (allPrinted) {
        if (run_.Summarising()) run_.Note(line);
      } else {
        run_.Tell(line);
      }
    }
    if (pdfPort_ && !pdfPort_->FontNote().empty()) run_.Note(pdfPort_->FontNote());
    if (!pdfFailure.empty()) run_.Tell("the printer: " + pdfFailure);
    if (printerStopped_ && streamPort_->Report().empty()) run_.Tell("the printer did not print");
    for (const std::string& line : shortfalls_) run_.Note(line);
    if (interrupted) return kExitInterrupted;

    run_.NothingSelected();
    const bool pdfMade = pdfPort_ && pdfPort_->Delivered();
    // A printer file is synced once, when the run releases it: when that
    // failed, none of this run's jobs is known to be on the disk.
    if (!pdfPort_ && streamPort_->SyncFailed()) sessionsPrinted_ = 0;
    run_.summary().sessionsReported = pdfPort_ && !pdfMade ? 0 : sessionsPrinted_;
    run_.summary().bytesWritten = pdfPort_ ? (pdfMade ? bytesSent_ : 0) : streamPort_->BytesPrinted();
    const std::string file = pdfPort_ ? (pdfMade ? target_ : "") : streamPort_->OutputFile();
    run_.summary().where = "the printer" + (file.empty() ? "" : " " + file);
    const int finished = run_.Finish(nullptr);
    return std::max(finished, status.value_or(0));
  }

  const PrintOptions& o_;
  CommandRun run_;
  std::string target_;
  std::optional<PosixPrinterPort> streamPort_;
  std::unique_ptr<render::PdfPrinterPort> pdfPort_;  // a target ending in .pdf
  std::vector<Printout> printouts_;                  // each written by its own file's worker only
  OrderedOutput ordered_;                            // each file's printout, waiting for its turn
  std::unique_ptr<Progress> progress_;
  long sessionsPrinted_ = 0;
  std::uint64_t bytesSent_ = 0;  // of the jobs the port took whole
  std::vector<std::string> shortfalls_;
  bool printerStopped_ = false;
};

int RunPrint(const PrintOptions& o) { return PrintRun(o).Run(); }

}  // namespace

void AddPrintCommand(CLI::App& app, CommandAction& chosen) {
  auto o = std::make_shared<PrintOptions>();
  CLI::App* command =
      app.add_subcommand("print", "Print the session reports of PRINT RECORDS FROM FILE, every record answered Y.");
  AddStudyOptions(*command, o->study);
  AddFilterOptions(*command, o->filter);
  command->add_flag("--sequence", o->sequence, "print the behaviour sequence section after the last session");
  command
      ->add_option("--printer", o->printer,
                   "where printed output goes: a file or device, a new .pdf file, or |COMMAND (default: "
                   "VIGILON_PRINTER, else LPT1.TXT)")
      ->type_name("TARGET");
  command->add_flag("--force", o->force, "replace an existing .pdf printer file");
  AddPaperOptions(*command, o->page, "a .pdf printer file");
  AddCommonOptions(*command, o->common);
  AddDataFiles(*command, o->data);
  command->callback([o, &chosen] { chosen = [o] { return RunPrint(*o); }; });
}

}  // namespace vigilon::cli
