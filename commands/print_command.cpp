// print: the printout of job 1, every record answered Y, to the printer.
// Each session's report is one print job, and the sequence section one of
// its own, as the menu sends them.

#include <cstdlib>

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

int RunPrint(const PrintOptions& o) {
  CommandRun run("print", o.common);
  char** const environment = ProcessEnvironment();
  const std::string target = o.printer.empty() ? DefaultPrinterTarget(environment) : o.printer;
  int timeoutMs = PosixPrinterPort::kDefaultTimeoutMs;
  const std::string badTimeout = PrinterTimeout(environment, timeoutMs);
  if (!badTimeout.empty()) {
    run.Tell(badTimeout);
    return kExitBadUse;
  }
  PosixPrinterPort streamPort(target, timeoutMs);
  // A target that cannot work at all, or a PDF that would be lost: a bad target.
  if (auto problem = streamPort.CheckTarget()) {
    run.Tell(*problem);
    return kExitBadUse;
  }
  if (auto existing = render::ExistingPdfTarget(target, o.force)) {
    run.Tell(*existing + " (--force replaces it)");
    return kExitBadUse;
  }
  // Appending the printout to one of its own inputs, or replacing one.
  if (auto input = RunInputs::SameAs(target)) {
    run.Tell("the printer file '" + target + "' is the same file as '" + *input + "', which this run reads");
    return kExitFailed;
  }
  std::unique_ptr<render::PdfPrinterPort> pdfPort;  // a target ending in .pdf
  try {
    // Written beside its name and put into place once whole: over an old
    // file with --force, else never over one (made meanwhile, say).
    pdfPort = render::PdfPrinterFor(
        target, render::DrawnName(target), ChosenPaper(o.page, environment), o.page.marginInches,
        [&target, force = o.force] { return std::make_unique<render::FileDestination<PublishedFile>>(target, force); });
  } catch (const render::BadPaper& bad) {
    run.Tell(bad.what() + std::string(kPaperHint));
    return kExitBadUse;
  } catch (const render::RenderError& missing) {
    run.Tell(missing.what());
    return kExitFailed;
  }
  PrinterPort& port = pdfPort ? static_cast<PrinterPort&>(*pdfPort) : streamPort;
  if (pdfPort) {
    pdfPort->SetTitleSource([&o] { return DocumentTitle(o.data); });
    // An interrupt ends the drawing of a long PDF too.
    pdfPort->SetCheck([] {
      if (InterruptRequested()) throw Interrupted{};
    });
  }

  std::vector<Printout> printouts(o.data.size());  // each written by its own file's worker only
  // Each file's printout waits, in bounded memory, until its turn.
  OrderedOutput ordered(o.data.size(), nullptr);
  auto progress = run.MakeProgress(o.data);
  auto work = [&](size_t i) {
    Printout& printout = printouts[i];
    FileBytes& bytes = ordered.Of(i);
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
    // The sections are printed after the last session, in file order, each
    // as a job of its own; until then they wait, in bounded memory.
    FileBytes sectionsHeld;
    std::uint64_t sectionsMade = 0;
    std::vector<std::uint64_t> sectionEnds;
    auto holdSection = [&](FileEngine& engine) {
      sectionsMade += engine.Printed().size();
      sectionsHeld.Append(engine.Printed());
      engine.Printed().clear();
      sectionEnds.push_back(sectionsMade);
    };
    if (o.sequence) {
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
    return WalkDataFile(o.data[i], o.study, o.filter, *progress, walk);
  };

  long sessionsPrinted = 0;
  std::uint64_t bytesSent = 0;  // of the jobs the port took whole
  std::vector<std::string> shortfalls;
  auto deliver = [&](size_t i, FileOutcome& outcome) {
    const long sessions = outcome.sessionsReported;
    run.Deliver(o.data[i], outcome, nullptr);
    const std::vector<std::uint64_t> ends = std::move(printouts[i].jobEnds);
    // The printout in the pieces it waited in, cut into its print jobs.
    std::uint64_t at = 0, jobStart = 0;
    size_t job = 0;
    bool inJob = false;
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
        if (static_cast<long>(job) < sessions) ++sessionsPrinted;
        bytesSent += at - jobStart;
        jobStart = at;
        ++job;
      }
    };
    ordered.DeliverTo(i, outcome, print);
    if (outcome.failure) return;
    const std::vector<SequenceCoverage>& sections = printouts[i].sections;
    for (size_t section = 0; section < sections.size(); ++section) {
      std::string shortfall = SequenceShortfall(o.data[i], sections[section], sections.size() > 1 ? section + 1 : 0);
      if (!shortfall.empty()) shortfalls.push_back(shortfall);
    }
  };

  std::optional<int> status;
  bool printerStopped = false;
  try {
    status = run.RunFiles(o.data.size(), work, deliver, *progress);
  } catch (const PrinterStopped&) {
    printerStopped = true;
    status = kExitFailed;
  }
  bool interrupted = status == kExitInterrupted;
  std::string pdfFailure;
  try {
    if (interrupted) {
      streamPort.Abandon();  // and a PDF is never made
    } else {
      port.Release();
    }
  } catch (const BasicError& error) {
    printerStopped = printerStopped || !pdfPort;
    if (pdfPort) pdfFailure = error.message;
  } catch (const Interrupted&) {
    streamPort.Abandon();
    interrupted = true;
  }
  if (interrupted) status = kExitInterrupted;

  // Told after the end, as the menu tells it: the printer's failures in the
  // system's words, a command's last failed run and its last error lines,
  // the jobs printed and never printed; then a sequence printed in part.
  const bool allPrinted = pdfPort ? pdfFailure.empty() && !interrupted : streamPort.AllPrinted() && !printerStopped;
  for (const std::string& line : streamPort.Report()) {
    if (allPrinted) {
      if (run.Summarising()) run.Note(line);
    } else {
      run.Tell(line);
    }
  }
  if (pdfPort && !pdfPort->FontNote().empty()) run.Note(pdfPort->FontNote());
  if (!pdfFailure.empty()) run.Tell("the printer: " + pdfFailure);
  if (printerStopped && streamPort.Report().empty()) run.Tell("the printer did not print");
  for (const std::string& line : shortfalls) run.Note(line);
  if (interrupted) return kExitInterrupted;

  run.NothingSelected();
  // Only what reached the printer is counted.
  const bool pdfMade = pdfPort && pdfPort->Delivered();
  // A printer file is synced once, when the run releases it: when that
  // failed, none of this run's jobs is known to be on the disk.
  if (!pdfPort && streamPort.SyncFailed()) sessionsPrinted = 0;
  run.summary().sessionsReported = pdfPort && !pdfMade ? 0 : sessionsPrinted;
  run.summary().bytesWritten = pdfPort ? (pdfMade ? bytesSent : 0) : streamPort.BytesPrinted();
  const std::string file = pdfPort ? (pdfMade ? target : "") : streamPort.OutputFile();
  run.summary().where = "the printer" + (file.empty() ? "" : " " + file);
  const int finished = run.Finish(nullptr);
  return std::max(finished, status.value_or(0));
}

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
