#include "menu/shell/run.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/trap/exit_status.h"
#include "host/descriptor.h"
#include "host/drive_map.h"
#include "host/fd_key_source.h"
#include "host/options.h"
#include "host/posix_file_system.h"
#include "host/posix_printer_port.h"
#include "host/published_file.h"
#include "host/screen_log.h"
#include "host/signals.h"
#include "host/terminal_display.h"
#include "render/pdf_printer_port.h"
#include "render/render_error.h"
#include "engine/report/sequence_coverage.h"
#include "menu/shell/program.h"
#include "engine/text/charset.h"
#include "engine/text/counted.h"
#include "engine/text/run_summary.h"
#include "engine/text/shell_words.h"
#include "engine/text/shown_text.h"

namespace vigilon {

namespace {

// What reached the printer: the sessions whose print job was printed whole
// and the bytes it kept.
struct Printed {
  long sessions = 0;
  std::uint64_t bytes = 0;
};

// What the run did, for the summary after the terminal is restored.
RunSummary Summary(const MenuRun& run, const std::string& printedTo, const Printed& printed) {
  const EngineState& program = run.program;
  RunSummary summary;
  summary.files = program.tally.filesRead;
  summary.sessionsRead = program.tally.sessionsRead;
  summary.sessionsReported = program.tally.sessionsReported;
  const TextFiles::WriteTally& written = program.files.Written();
  if (run.jobNumber == RecordPrinting) {
    summary.sessionsReported = printed.sessions;
    summary.bytesWritten = printed.bytes;
    summary.where = "the printer" + (printedTo.empty() ? "" : " " + printedTo);
  } else {
    summary.bytesWritten = written.bytes;
    // Job 3: only the sessions whose whole report the file kept.
    if (run.jobNumber == FileConversion && written.opened) summary.sessionsReported = written.wholeParts;
    if (written.opened) summary.where = run.newFileName + (written.appended ? " (appended)" : " (new)");
  }
  return summary;
}

void CloseQuietly(TextFiles& files) {
  try {
    files.CloseAllFiles();
  } catch (const BasicError&) {
    // Ending anyway; every channel has been closed.
  } catch (const Interrupted&) {
    // A printer that would block again after an interruption: left as it is.
  }
}

// The line told after the end when job 1 printed a part of a long behaviour
// sequence section, else "". The data file is read once more, its failures
// told by nobody; an interruption meanwhile makes the status 130.
std::string SequenceLeftOut(MenuRun& run, int& status) {
  const bool sectionFromItsStart = run.jobNumber == RecordPrinting && run.printSequenceRecords == 'Y' &&
                                   !run.endOfFileSeen && run.recordAnswer != "Q" && run.recordAnswer != "q";
  if (!sectionFromItsStart) return "";
  EngineState& program = run.program;
  ToldFailures told;
  ErrorTrap trap(program.files, told, run.console);
  try {
    auto coverage = PrintedSequence(program.files, trap, program.study, run.dataFilePath, Channel::MergeSource);
    if (coverage) return SequenceShortfall(run.dataFilePath, *coverage);
  } catch (const Failure&) {
  } catch (const BasicError&) {
  } catch (const Interrupted&) {
    status = kExitInterrupted;
  }
  return "";
}

// What is told after the end about the data file a job read, else "": that
// it does not fit its study (the status becomes 1), that it has warnings,
// or that more session records follow its sequence section (a merged
// archive). The file is read once more, whole, however far the job's loop
// went: a record read out of step can reach the end of the file. Names are
// the host's, so that the check command told works as typed. A failure to
// read it is no misfit and is told by nobody; an interruption makes the
// status 130.
std::string RestOfDataFileTold(MenuRun& run, const DriveMap& drives, int& status) {
  const bool read = (run.jobNumber == RecordPrinting || run.jobNumber == FileConversion) && !run.dataFilePath.empty();
  if (!read) return "";
  EngineState& program = run.program;
  ToldFailures told;
  ErrorTrap trap(program.files, told, run.console);
  try {
    const std::string data = drives.Resolve(run.dataFilePath);
    std::optional<std::string> spec;
    if (!run.specFilePath.empty()) spec = drives.Resolve(run.specFilePath);
    const std::string check = CheckCommandLine(data, spec);
    const DataFileJudgement judgement =
        JudgeDataFile(program.files, trap, program.study, run.dataFilePath, Channel::MergeSource);
    if (judgement.misfit) {
      status = 1;
      Failure misfit = *judgement.misfit;
      misfit.file.clear();
      const long whole = judgement.sessions;
      const std::string inStep = whole == 0   ? "no session of it reads in step"
                                 : whole == 1 ? "only its session 1 reads in step"
                                              : "only its sessions 1 to " + std::to_string(whole) + " read in step";
      return data + " does not fit " + (spec ? *spec : std::string("the parameters typed in")) + ": " +
             DescribeFailure(misfit) + "; " + inStep + " (this run read " +
             Counted(program.tally.sessionsRead, "session", "sessions") + "); " + check + " gives the details";
    }
    const ReadingWarnings& warnings = judgement.warnings;
    if (warnings.Count() == 1) return data + ": warning: " + DescribeWarning(warnings.Kept().front());
    if (warnings.Count() > 1)
      return data + ": " + std::to_string(warnings.Count()) +
             " warnings, the first: " + DescribeWarning(warnings.Kept().front()) + "; " + check + " lists them all";
    if (judgement.sessionsAfterSection > 0)
      return Counted(judgement.sessionsAfterSection, "more session record follows", "more session records follow") +
             " the sequence section at byte " + std::to_string(judgement.firstSectionAt) +
             "; vigilon-support report reads them";
  } catch (const Failure&) {
  } catch (const BasicError&) {
  } catch (const Interrupted&) {
    status = kExitInterrupted;
  }
  return "";
}

}  // namespace

RunOutcome RunToEnd(MenuRun& run, const std::function<void()>& job) {
  TextFiles& files = run.program.files;
  RunOutcome outcome;
  try {
    job();
  } catch (const ProgramEnd& end) {
    outcome.status = end.status;
  } catch (const BasicError& failure) {
    // A failure outside every guarded step: ended as the trap ends one that
    // no form takes, with its standard text on the screen, files closed.
    try {
      run.screens.Fatal(failure.code);
    } catch (const ProgramEnd& end) {
      outcome.status = end.status;
    }
    outcome.farewell = "vigilon-support: " + ErrorTrap::StandardText(failure.code);
  } catch (const KeysExhausted&) {
    CloseQuietly(files);
    outcome.farewell = "vigilon-support: the keys ran out while the program waited for input";
    outcome.status = kExitKeysRanOut;
  } catch (const Interrupted&) {
    CloseQuietly(files);
    outcome.status = kExitInterrupted;
  } catch (const std::exception& unexpected) {
    // Not a failure the system knows: end in order all the same.
    CloseQuietly(files);
    outcome.farewell = std::string("vigilon-support: unexpected failure: ") + unexpected.what();
    outcome.status = 1;
  }
  return outcome;
}

namespace {

// What keeps the terminal from showing the menu, told before anything is
// drawn: the screens are drawn by moving the cursor, on /dev/tty when
// standard output goes elsewhere, in at least 80x24.
std::optional<std::string> TerminalProblem(TerminalDisplay& display, const Options& options, bool outputElsewhere) {
  if (options.terminalType == "dumb")
    return "the terminal (TERM=dumb) cannot move the cursor, which the menu needs; use a terminal that can, or a "
           "headless run (--keys FILE)";
  if (outputElsewhere && !display.UseControllingTerminal()) return "cannot open the terminal /dev/tty";
  return display.CheckSize();
}

// What keeps the printer target from working, told before the menu; a
// target ending in .pdf gets its PDF printer in `pdfPort`, written beside
// its name as it is made and put in place once whole.
std::optional<std::string> SetUpPrinter(const Options& options, PosixPrinterPort& streamPort,
                                        std::unique_ptr<render::PdfPrinterPort>& pdfPort) {
  if (auto problem = streamPort.CheckTarget()) return problem;
  if (auto existing = render::ExistingPdfTarget(options.printerTarget, false))
    return *existing + ": print to a new name";
  try {
    pdfPort = render::PdfPrinterFor(options.printerTarget, render::DrawnName(options.printerTarget),
                                    {options.paper.name, options.paper.origin}, render::kDefaultMarginInches,
                                    [target = options.printerTarget] {
                                      return std::make_unique<render::FileDestination<PublishedFile>>(target, false);
                                    });
  } catch (const render::RenderError& missing) {
    return ShownText(missing.what());
  }
  return std::nullopt;
}

// The terminal follows the console: it is redrawn on a resize (keys typed
// while it is too small would act unseen, so they wait), given back on
// Ctrl-Z and taken again on SIGCONT, and refreshed before a printer that
// may block.
void FollowOnTerminal(TerminalDisplay& display, Console& console, FdKeySource& keys, PosixPrinterPort& streamPort) {
  console.AddObserver(display);
  keys.OnResize([&] { keys.Pause(!display.Resized(console.View())); });
  OnJobControl([&] { display.Suspend(); },
               [&] {
                 display.Resume();
                 display.BeforeWait(console.View(), WaitKind::Key);
               });
  streamPort.BeforeOutput([&] { display.Refresh(console.View()); });
}

// Where the printed output went, whether all of it was printed, and what
// reached the printer.
struct PrinterOutcome {
  std::string printedTo;
  bool allPrinted = true;
  Printed reached;
};

PrinterOutcome OutcomeOfPrinting(const EngineState& program, Printer& printer, PosixPrinterPort& streamPort,
                                 render::PdfPrinterPort* pdfPort, const std::string& target) {
  PrinterOutcome outcome;
  outcome.printedTo = streamPort.OutputFile();
  if (pdfPort && pdfPort->Delivered()) outcome.printedTo = target;
  // A printout that never reached the printer is not a job that ended well.
  outcome.allPrinted = pdfPort ? pdfPort->LastFailure().empty() : streamPort.AllPrinted();
  if (pdfPort) {
    if (pdfPort->Delivered()) outcome.reached = {program.tally.sessionsReported, printer.Delivered()};
  } else {
    outcome.reached = {std::min<long>(program.tally.sessionsReported, streamPort.JobsPrinted()),
                       streamPort.BytesPrinted()};
  }
  return outcome;
}

// The lines told on standard error once the terminal is restored, in order:
// how the run ended, the screen log, the printer's, the data file's.
std::vector<std::string> LinesAfterTheEnd(const std::string& farewell, const ScreenLog& screenLog,
                                          PosixPrinterPort& streamPort, render::PdfPrinterPort* pdfPort,
                                          const PrinterOutcome& printing, const std::string& shortfall,
                                          const std::string& rest) {
  std::vector<std::string> lines;
  if (!farewell.empty()) lines.push_back(farewell);
  auto told = [&](const std::string& line) { lines.push_back("vigilon-support: " + line); };
  if (!screenLog.Healthy()) told("writing the screen log failed");
  if (!printing.printedTo.empty()) told("printed output went to " + printing.printedTo);
  for (const std::string& line : streamPort.Report()) told(line);
  if (!shortfall.empty()) told(shortfall);
  if (!rest.empty()) told(ShownText(rest));
  if (pdfPort && !pdfPort->FontNote().empty()) told(pdfPort->FontNote());
  if (pdfPort && !pdfPort->LastFailure().empty()) told("the printed forms were not written: " + pdfPort->LastFailure());
  return lines;
}

}  // namespace

// The key file of --keys, or an invalid descriptor for standard input (no
// --keys, or "-"); nothing (told) when it cannot be opened.
std::optional<Descriptor> OpenKeyFile(const Options& options) {
  if (!options.keysFile || *options.keysFile == "-") return Descriptor();
  Descriptor keyFile = Descriptor::OpenForReading(*options.keysFile);
  if (keyFile.Valid()) return keyFile;
  std::cerr << "vigilon-support: cannot open key file '" << *options.keysFile << "'\n";
  return std::nullopt;
}

// Files the run writes outside the channels: a job that would read the
// printer file or the screen log (as its data or specification file) is
// told so, as it is for its own new file.
void RegisterOwnOutputs(TextFiles& files, const PosixPrinterPort& streamPort, const Options& options) {
  if (auto printerFile = streamPort.TargetIdentity()) files.RegisterWrittenFile(*printerFile);
  if (options.screenLog)
    if (auto log = IdentityOf(*options.screenLog)) files.RegisterWrittenFile(*log);
}

// The PDF printer follows the run: its documents are titled by the data
// file's name as typed (the PC set's text, as UTF-8), and Ctrl-C ends the
// drawing of a long PDF too.
void FollowRun(render::PdfPrinterPort& pdfPort, const MenuRun& run) {
  pdfPort.SetTitleSource([&run] { return PcTextToUtf8(run.dataFilePath); });
  pdfPort.SetCheck([] {
    if (InterruptRequested()) throw Interrupted{};
  });
}

// One function on purpose: the key file, the terminal, the screen log, the
// files, the printer and the console each live exactly as long as the run,
// set up in this order (each step uses those before it) and given back in
// the reverse order, whatever way the run ended.
int RunMain(const Options& options) {
  // The keys: a key file, or standard input.
  std::optional<Descriptor> opened = OpenKeyFile(options);
  if (!opened) return kExitBadUse;
  Descriptor keyFile = std::move(*opened);
  const int keysFd = keyFile.Valid() ? keyFile.Get() : kStandardInput;
  const bool headless = options.keysFile || !IsTerminal(kStandardInput);
  // Standard output sent elsewhere (vigilon-support > log): the screen is
  // drawn on the terminal itself, and the final screen's text goes to the output.
  const bool outputElsewhere = !IsTerminal(kStandardOutput);
  TerminalDisplay display(kStandardInput, kStandardOutput, ChooseTerminalStyle(options.noColour, options.terminalType));
  if (!headless)
    if (auto problem = TerminalProblem(display, options, outputElsewhere)) {
      std::cerr << "vigilon-support: " << *problem << "\n";
      return kExitBadUse;
    }

  ScreenLog screenLog;
  if (options.screenLog && !screenLog.Open(*options.screenLog)) {
    std::cerr << "vigilon-support: cannot open screen log '" << *options.screenLog << "'\n";
    return kExitBadUse;
  }

  // The files and the printer.
  DriveMap drives;
  for (const auto& [letter, directory] : options.drives) drives.Map(letter, directory);
  PosixFileSystem fileSystem(drives);
  PosixPrinterPort streamPort(options.printerTarget, options.printerTimeoutMs);
  std::unique_ptr<render::PdfPrinterPort> pdfPort;
  if (auto problem = SetUpPrinter(options, streamPort, pdfPort)) {
    std::cerr << "vigilon-support: " << *problem << "\n";
    return kExitBadUse;
  }
  PrinterPort& printerPort = pdfPort ? static_cast<PrinterPort&>(*pdfPort) : streamPort;
  Printer printer(printerPort);
  TextFiles files(fileSystem, printer);
  RegisterOwnOutputs(files, streamPort, options);
  FdKeySource keys(keysFd, headless ? FdKeySource::Mode::Script : FdKeySource::Mode::Terminal);
  Console console(keys);

  // The terminal.
  InstallSignalHandlers();
  if (!headless) {
    if (!display.Enter()) {
      std::cerr << "vigilon-support: cannot set up the terminal\n";
      return kExitBadUse;
    }
    FollowOnTerminal(display, console, keys, streamPort);
  }
  if (options.screenLog) console.AddObserver(screenLog);

  // The run.
  MenuRun run(console, files);
  if (pdfPort) FollowRun(*pdfPort, run);
  RunOutcome outcome = RunToEnd(run, [&] { RunProgram(run); });
  int status = outcome.status;
  const std::string shortfall = status == 0 ? SequenceLeftOut(run, status) : "";
  const std::string rest = status == 0 ? RestOfDataFileTold(run, drives, status) : "";
  // Whatever way the run ended: a printer file on its last whole line, a
  // command's unfinished job counted as never printed.
  streamPort.Abandon();
  OnJobControl(nullptr, nullptr);
  console.Finish();
  display.Restore();
  keyFile = Descriptor();

  // What is told once the terminal is restored.
  if (headless || outputElsewhere) std::cout << ScreenText(console.View()) << std::flush;
  const PrinterOutcome printing =
      OutcomeOfPrinting(run.program, printer, streamPort, pdfPort.get(), options.printerTarget);
  for (const std::string& line :
       LinesAfterTheEnd(outcome.farewell, screenLog, streamPort, pdfPort.get(), printing, shortfall, rest))
    std::cerr << line << "\n";
  if (status == 0 && !printing.allPrinted) status = 1;
  // The summary as the commands give theirs: on a terminal, or asked for.
  if (run.jobNumber != 0 && (options.verbose || IsTerminal(kStandardError)))
    std::cerr << "vigilon-support: " << SummaryLine(Summary(run, printing.printedTo, printing.reached)) << "\n";
  return status;
}

}  // namespace vigilon
