// pdf: printer-formatted files (job 3's or report's) as PDF pages, one page
// a form.

#include <unistd.h>

#include <cstdint>
#include <functional>

#include "cli/command.h"
#include "cli/output_names.h"
#include "cli/paper_options.h"
#include "cli/render_support.h"
#include "render/form_pdf.h"
#include "render/render_error.h"

namespace vigilon::cli {

namespace {

struct PdfOptions {
  CommonOptions common;
  std::string output;
  bool force = false;
  PaperOptions page;
  std::vector<std::string> reports;
};

// The PDF beside a report: its whole name, then ".pdf".
std::string PdfBeside(const std::string& path) { return NamedBeside(path, ".pdf"); }

// What reading a report file found beyond its text.
struct ReportRead {
  std::vector<std::uint64_t> marks;  // offsets of end-of-file marks skipped
  std::uint64_t markRuns = 0;
  std::uint64_t textBytes = 0;
};

constexpr size_t kMarksTold = 10;  // notes a file gets, then a count

// Reads a report file to its real end, giving its printed text to `text` a
// piece at a time; a file without a line is refused.
ReportRead ReadReport(const std::string& path, const std::function<void(std::string_view)>& text, Progress* progress) {
  ReportRead read;
  render::ReportText report(text, [&read](std::uint64_t offset) {
    if (read.marks.size() < kMarksTold) read.marks.push_back(offset);
    ++read.markRuns;
  });
  PieceReader file(path);
  for (std::string_view piece; file.Next(piece);) {
    report.Add(piece);
    if (progress) progress->AddBytes(piece.size());
  }
  read.textBytes = report.TextBytes();
  if (read.textBytes == 0) throw DrawingFailure(path, "the file holds no printed lines");
  return read;
}

void TellMarks(Progress& progress, const std::string& path, const ReportRead& read) {
  for (std::uint64_t offset : read.marks)
    TellNote("pdf", progress,
             path + ": byte " + std::to_string(offset) + ": an end-of-file mark before the end of the file, skipped");
  if (read.markRuns > read.marks.size())
    TellNote("pdf", progress,
             path + ": " + std::to_string(read.markRuns - read.marks.size()) + " more end-of-file marks, skipped");
}

int RunPdf(const PdfOptions& o) {
  CommandRun run("pdf", o.common);
  // The paper and margin of every page.
  render::PageLayout paper;
  try {
    paper = render::PageLayout(render::PaperOf(ChosenPaper(o.page, environ)), o.page.marginInches);
  } catch (const render::BadPaper& bad) {
    run.Tell(bad.what() + std::string(kPaperHint));
    return kExitBadUse;
  }
  const bool oneDocument = !o.output.empty();
  if (!oneDocument)
    if (std::optional<std::string> clash = OutputNameClash(o.reports, PdfBeside, "give -o FILE for one PDF of them")) {
      run.Tell(*clash);
      return kExitBadUse;
    }
  if (!CheckFont(run)) return kExitFailed;
  std::unique_ptr<OutputFile> output;
  std::unique_ptr<render::FormPdf> document;
  if (oneDocument) {
    try {
      output = NewOutputFile(o.output, o.force);
      document = std::make_unique<render::FormPdf>(paper, DocumentTitle(o.reports), SinkTo(*output));
    } catch (const Failure& failure) {
      run.Tell(failure);
      return kExitFailed;
    } catch (const render::RenderError& failure) {
      run.Tell(DrawingFailure(o.output, failure.what()));
      return kExitFailed;
    }
  }
  auto progress = run.MakeProgress(o.reports, {"files", "pages"});
  // For one document a worker reads each file through once, so that a file
  // that cannot be read whole is left out before any of it is drawn; the
  // delivery then draws it, in argument order. For a PDF beside each file,
  // the worker draws it into its own output as it reads.
  struct FileRead {
    ReportRead read;
    std::vector<FinishedOutput> outputs;
  };
  std::vector<FileRead> reads(o.reports.size());
  auto work = [&](size_t i) {
    FileOutcome outcome;
    const std::string& path = o.reports[i];
    FileRead& kept = reads[i];
    try {
      if (oneDocument) {
        // A first pass only: the drawing, in the delivery, is what counts.
        kept.read = ReadReport(path, [](std::string_view) {}, nullptr);
      } else {
        std::unique_ptr<OutputFile> file;
        std::unique_ptr<render::FormPdf> own;
        PageTally pages(*progress);
        kept.read = ReadReport(
            path,
            [&](std::string_view text) {
              if (!own) {
                file = NewOutputFile(PdfBeside(path), o.force);
                own = std::make_unique<render::FormPdf>(paper, NameOf(path), SinkTo(*file));
              }
              own->Add(text);
              pages.Update(own->Pages());
            },
            progress.get());
        own->Finish();
        file->Seal();
        pages.Update(own->Pages());
        kept.outputs.push_back(FinishedOutput{std::move(file), own->Pages()});
      }
    } catch (Failure& failure) {
      outcome.failure = std::move(failure);
    } catch (const render::RenderError& failure) {
      outcome.failure = DrawingFailure(path, failure.what());
    }
    if (outcome.failure) kept = FileRead{};
    return outcome;
  };
  OutputSet beside;
  std::vector<std::string> drawn;  // the files the document holds, for its title
  PageTally documentPages(*progress);
  auto deliver = [&](size_t i, FileOutcome& outcome) {
    FileRead kept = std::move(reads[i]);
    const std::string& path = o.reports[i];
    if (!outcome.failure) {
      TellMarks(*progress, path, kept.read);
      try {
        if (oneDocument) {
          ReportRead again = ReadReport(
              path,
              [&](std::string_view text) {
                document->Add(text);
                documentPages.Update(document->Pages());
                progress->Draw();
              },
              progress.get());
          // The file changed since it was read: what is drawn of it is
          // not the file, and the document cannot take it back.
          if (again.textBytes != kept.read.textBytes)
            throw DrawingFailure(path, "the file changed while it was drawn");
          document->EndForm();
          drawn.push_back(path);
          documentPages.Update(document->Pages());
        } else {
          beside.Adopt(std::move(kept.outputs));
        }
      } catch (Failure& failure) {
        if (oneDocument) throw;  // the document itself cannot be finished
        outcome.failure = std::move(failure);
      }
    }
    run.Deliver(path, outcome, nullptr);
  };
  auto endDocument = [&] {
    if (drawn.empty()) return;
    document->SetTitle(DocumentTitle(drawn));
    document->Finish();
    output->Seal();
  };
  if (auto ended = DrawInOrder(run, o.reports.size(), work, deliver, *progress,
                               oneDocument ? std::function<void()>(endDocument) : nullptr, o.output))
    return *ended;
  return FinishDrawing(run, output.get(), drawn.empty() ? 0 : document->Pages(), beside, [&](size_t count) {
    return Counted(count, "PDF file", "PDF files") + " beside the reports (new), " +
           Counted(beside.Pages(), "page", "pages");
  });
}

}  // namespace

void AddPdfCommand(CLI::App& app, CommandAction& chosen) {
  auto o = std::make_shared<PdfOptions>();
  CLI::App* command = app.add_subcommand(
      "pdf", "Turn printer-formatted files into a PDF: one page a 66-line form, 10 characters and 6 lines to the inch.");
  command->add_option("-o,--output", o->output,
                      "one PDF of every REPORT (default: a PDF beside each, REPORT.pdf)")
      ->type_name("FILE");
  command->add_flag("--force", o->force, "replace PDF files that exist");
  AddPaperOptions(*command, o->page, "the pages");
  AddCommonOptions(*command, o->common);
  command->add_option("REPORT", o->reports, "printer-formatted files")->required();
  command->callback([o, &chosen] { chosen = [o] { return RunPdf(*o); }; });
}

}  // namespace vigilon::cli
