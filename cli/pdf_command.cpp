// pdf: printer-formatted files (job 3's or report's) as PDF pages, one page
// a form.

#include "cli/command.h"
#include "cli/render_support.h"
#include "render/form_pdf.h"
#include "render/render_error.h"

namespace vigilon::cli {

namespace {

struct PdfOptions {
  CommonOptions common;
  std::string output;
  std::string paper = "letter";
  std::vector<std::string> reports;
};

// The PDF beside a report: its name with ".pdf" for its extension.
std::string PdfBeside(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) ? path.substr(0, dot) : path;
  return stem + ".pdf";
}

// A report file's text as the printer takes it; a file without a line is
// refused.
std::string ReportText(const std::string& path) {
  std::string bytes = ReadWholeFile(path);
  std::string_view text = render::TextFileBody(bytes);
  if (text.empty()) throw DrawingFailure(path, "the file holds no printed lines");
  return std::string(text);
}

int RunPdf(const PdfOptions& o) {
  CommandRun run("pdf", o.common);
  if (!CheckFont(run)) return kExitFailed;
  const render::Paper paper = o.paper == "a4" ? render::Paper::A4 : render::Paper::Letter;
  const bool oneDocument = !o.output.empty();
  std::unique_ptr<OutputFile> output;
  std::unique_ptr<render::FormPdf> document;
  if (oneDocument) {
    try {
      output = NewOutputFile(o.output);
      document = std::make_unique<render::FormPdf>(
          paper, DocumentTitle(o.reports), [&output](const char* data, size_t size) { output->Write({data, size}); });
    } catch (const Failure& failure) {
      run.Tell(failure);
      return kExitFailed;
    }
  }
  auto progress = run.MakeProgress(o.reports, {"files", "pages"});
  // Each file is read (and, for a PDF of its own, drawn) by a worker; one
  // document is drawn in argument order as the files are delivered.
  auto work = [&](size_t i) {
    FileOutcome outcome;
    const std::string& path = o.reports[i];
    try {
      outcome.bytes = ReportText(path);
      progress->AddBytes(outcome.bytes.size());
      if (!oneDocument) {
        std::string pdf;
        render::FormPdf own(paper, BaseName(path), [&pdf](const char* data, size_t size) { pdf.append(data, size); });
        own.Add(outcome.bytes);
        own.Finish();
        progress->AddTally(static_cast<std::uint64_t>(own.Pages()));
        outcome.bytes = std::move(pdf);
      }
    } catch (Failure& failure) {
      outcome.failure = std::move(failure);
    } catch (const render::RenderError& failure) {
      outcome.failure = DrawingFailure(path, failure.what());
    }
    if (outcome.failure) outcome.bytes.clear();
    return outcome;
  };
  OutputSet beside;
  std::vector<std::string> drawn;  // the files the document holds, for its title
  auto deliver = [&](size_t i, FileOutcome& outcome) {
    if (!outcome.failure) {
      try {
        if (oneDocument) {
          int before = document->Pages();
          document->Add(outcome.bytes);
          document->EndForm();
          drawn.push_back(o.reports[i]);
          progress->AddTally(static_cast<std::uint64_t>(document->Pages() - before));
        } else {
          beside.Add(PdfBeside(o.reports[i]), outcome.bytes);
        }
      } catch (Failure& failure) {
        if (oneDocument) throw;  // the document itself cannot be written
        outcome.failure = std::move(failure);
      }
    }
    run.Deliver(o.reports[i], outcome, nullptr);
  };
  auto endDocument = [&] {
    if (drawn.empty()) return;
    document->SetTitle(DocumentTitle(drawn));
    document->Finish();
  };
  if (auto ended = DrawInOrder(run, o.reports.size(), work, deliver, *progress,
                               oneDocument ? std::function<void()>(endDocument) : nullptr, o.output))
    return *ended;
  return FinishDrawing(run, output.get(), drawn.empty() ? 0 : document->Pages(), beside,
                       Counted(beside.Count(), "PDF file", "PDF files") + " beside the reports (new)");
}

}  // namespace

void AddPdfCommand(CLI::App& app, CommandAction& chosen) {
  auto o = std::make_shared<PdfOptions>();
  CLI::App* command = app.add_subcommand(
      "pdf", "Turn printer-formatted files into a PDF: one page a 66-line form, 10 characters and 6 lines to the inch.");
  command->add_option("-o,--output", o->output,
                      "one PDF of every REPORT (default: a PDF beside each, its name ending in .pdf)")
      ->type_name("FILE");
  command->add_option("--paper", o->paper, "letter (the form fills the page; the default) or a4 (the form in its middle)")
      ->transform(CLI::IsMember({"letter", "a4"}, CLI::ignore_case))
      ->type_name("PAPER");
  AddCommonOptions(*command, o->common);
  command->add_option("REPORT", o->reports, "printer-formatted files")->required();
  command->callback([o, &chosen] { chosen = [o] { return RunPdf(*o); }; });
}

}  // namespace vigilon::cli
