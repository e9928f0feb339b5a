// print: the printout of job 1, every record answered Y, to the printer.

#include <cstdlib>

#include "cli/command.h"
#include "cli/render_support.h"
#include "console/output_buffer.h"
#include "host/options.h"
#include "host/file_in_place.h"
#include "host/posix_printer_port.h"
#include "render/pdf_printer_port.h"
#include "render/render_error.h"
#include "report/report.h"
#include "report/report_sink.h"

// Declared outside the namespace, because inside it the name would mean a different variable from
// the C library's.
extern char** environ;

namespace vigilon::cli {

namespace {

struct PrintOptions {
  CommonOptions common;
  StudyOptions study;
  RecordFilter filter;
  bool sequence = false;
  std::string printer;
  std::vector<std::string> data;
};

// A failure of the printer, in the printer stop's words.
Failure PrinterFailure(const BasicError& error) {
  Failure failure;
  failure.form = TrapForm::PrinterStop;
  failure.error = error;
  failure.file = "the printer";
  // A PDF printer's own message says more than the code.
  failure.reason = error.message.empty() ? "PRINTER NOT READY. (" + ErrorTrap::StandardText(error.code) + ")"
                                         : error.message;
  return failure;
}

// Each worker turns one data file into printed bytes, and the delivery sends them to the port; no
// worker touches the printer. A bad timeout or a PDF port that cannot be made ends the run before
// any data file is read.
int RunPrint(const PrintOptions& o) {
  CommandRun run("print", o.common);
  const std::string target = o.printer.empty() ? DefaultPrinterTarget(environ) : o.printer;
  int timeoutMs = PosixPrinterPort::kDefaultTimeoutMs;
  // The result is a message for the user, empty when timeoutMs can be used.
  const std::string badTimeout = PrinterTimeout(environ, timeoutMs);
  if (!badTimeout.empty()) {
    run.Tell(badTimeout);
    return kExitBadUse;
  }
  PosixPrinterPort streamPort(target, timeoutMs);
  std::unique_ptr<render::PdfPrinterPort> pdfPort;  // a target ending in .pdf
  try {
    // The lambda holds target by reference, so target has to stay declared before pdfPort and
    // outlive it.
    pdfPort = render::PdfPrinterFor(target, target, [&target](const std::string& pdf) { WriteFileInPlace(target, pdf); });
  } catch (const render::RenderError& missing) {
    run.Tell(missing.what());
    return kExitFailed;
  }
  // Chosen once, so that the delivery and the Release below use the same port. With a PDF target,
  // streamPort is built but gets no bytes.
  PrinterPort& port = pdfPort ? static_cast<PrinterPort&>(*pdfPort) : streamPort;
  if (pdfPort) pdfPort->SetTitleSource([&o] { return DocumentTitle(o.data); });
  auto progress = run.MakeProgress(o.data);
  auto work = [&](size_t i) {
    SessionWalk walk;
    walk.onSession = [](EngineRig& rig, DataFileReader&) { ReportSession(rig.program(), PrinterSink(rig.program())); };
    if (o.sequence)
      walk.onEnd = [](EngineRig& rig, DataFileReader& reader, DataFileReader::Item) {
        WriteSequenceSection(rig.program(), reader);
      };
    // Moves the printout out of the rig instead of copying it.
    walk.bytes = [](EngineRig& rig) { return std::move(rig.Printed()); };
    return WalkDataFile(o.data[i], o.study, o.filter, *progress, walk);
  };
  std::uint64_t printed = 0;
  auto deliver = [&](size_t i, FileOutcome& outcome) {
    run.Deliver(o.data[i], outcome, nullptr);
    // A failed file prints nothing, not even the sessions that were ready before the failure.
    if (outcome.failure || outcome.bytes.empty()) return;
    OutputBuffer bytes(outcome.bytes.size());
    bytes.Append(outcome.bytes);
    try {
      bytes.Flush([&](const char* data, size_t size) { return port.Write(data, size); });
    } catch (const BasicError& error) {
      // Thrown and not stored in the outcome, because the fault is the printer's and not the data
      // file's.
      throw PrinterFailure(error);
    }
    printed += outcome.bytes.size();
  };
  // No value means the run was not ended early and counts as 0. Release follows in either case;
  // its failure turns a 0 into kExitFailed but does not replace an earlier status.
  int status = run.RunFiles(o.data.size(), work, deliver, *progress).value_or(0);
  try {
    port.Release();
  } catch (const BasicError& error) {
    run.Tell(PrinterFailure(error));
    if (status == 0) status = kExitFailed;
  }
  if (status != 0) return status;
  run.summary().bytesWritten = printed;
  std::string file = pdfPort ? target : streamPort.OutputFile();
  // A target "out.pdf" gives "the printer out.pdf"; with no file to name it is just "the printer".
  run.summary().where = "the printer" + (file.empty() ? "" : " " + file);
  return run.Finish(nullptr);
}

}  // namespace

// The options are shared because parsing fills them, and the action reads them, after this
// function has returned. The callback just stores the action in `chosen`, which must therefore
// outlive the parsing.
void AddPrintCommand(CLI::App& app, CommandAction& chosen) {
  auto o = std::make_shared<PrintOptions>();
  CLI::App* command =
      app.add_subcommand("print", "Print the session reports of PRINT RECORDS FROM FILE, every record answered Y.");
  AddStudyOptions(*command, o->study);
  AddFilterOptions(*command, o->filter);
  command->add_flag("--sequence", o->sequence, "print the behaviour sequence section after the last session");
  command->add_option("--printer", o->printer,
                      "where printed output goes: a file or device, or |COMMAND (default: VIGILON_PRINTER, else "
                      "LPT1.TXT)")
      ->type_name("TARGET");
  AddCommonOptions(*command, o->common);
  AddDataFiles(*command, o->data);
  command->callback([o, &chosen] { chosen = [o] { return RunPrint(*o); }; });
}

}  // namespace vigilon::cli
