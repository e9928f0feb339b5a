// pdf: printer-formatted files (job 3's or report's) as PDF pages, one page
// a form.

#include <cstdint>
#include <functional>

#include "commands/command.h"
#include "commands/outputs/output_names.h"
#include "commands/paper_options.h"
#include "commands/render_support.h"
#include "host/options.h"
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

// What a worker found of one report: what reading it found beyond its
// text, and the PDF drawn beside it (when each report has its own).
struct FileRead {
  ReportRead read;
  std::vector<FinishedOutput> outputs;
};

// A PDF beside the report, drawn as the report is read and sealed once
// complete: its first page is begun with the first printed line.
void DrawBeside(const std::string& path, const render::PageLayout& paper, bool replace, Progress& progress,
                FileRead& kept) {
  std::unique_ptr<OutputFile> file;
  std::unique_ptr<render::FormPdf> own;
  PageTally pages(progress);
  kept.read = ReadReport(
      path,
      [&](std::string_view text) {
        if (!own) {
          file = NewOutputFile(PdfBeside(path), replace);
          own = std::make_unique<render::FormPdf>(paper, DocumentTitle({path}), SinkTo(*file));
        }
        own->Add(text);
        pages.Update(own->Pages());
      },
      &progress);
  own->Finish();
  file->Seal();
  pages.Update(own->Pages());
  kept.outputs.push_back(FinishedOutput{std::move(file), own->Pages()});
}

// The report drawn into the one document, read again: a report that
// changed since the worker read it is a failure of the whole document,
// which cannot take back what it drew.
void DrawInto(OneDocument<render::FormPdf>& one, const std::string& path, const ReportRead& first, PageTally& pages,
              Progress& progress) {
  ReportRead again = ReadReport(
      path,
      [&](std::string_view text) {
        one.document().Add(text);
        pages.Update(one.Pages());
        progress.Draw();
      },
      &progress);
  if (again.textBytes != first.textBytes) throw DrawingFailure(path, "the file changed while it was drawn");
  one.document().EndForm();
  one.Drew(path);
  pages.Update(one.Pages());
}

// The paper and margin of every page; nothing (told) for a paper that
// cannot be.
std::optional<render::PageLayout> PagesOf(CommandRun& run, const PaperOptions& page) {
  try {
    return render::PageLayout(render::PaperOf(ChosenPaper(page, ProcessEnvironment())), page.marginInches);
  } catch (const render::BadPaper& bad) {
    run.Tell(bad.what() + std::string(kPaperHint));
    return std::nullopt;
  }
}

int RunPdf(const PdfOptions& o) {
  CommandRun run("pdf", o.common);
  run.ReadsNoSessions();
  const std::optional<render::PageLayout> paper = PagesOf(run, o.page);
  if (!paper) return kExitBadUse;
  const bool oneDocument = !o.output.empty();
  if (!oneDocument)
    if (std::optional<std::string> clash = OutputNameClash(o.reports, PdfBeside, "give -o FILE for one PDF of them")) {
      run.Tell(*clash);
      return kExitBadUse;
    }
  if (!CheckFont(run)) return kExitFailed;
  std::unique_ptr<OneDocument<render::FormPdf>> one;
  if (oneDocument) {
    one = OneDocument<render::FormPdf>::Open(run, o.output, o.force, [&](render::ByteSink sink) {
      return std::make_unique<render::FormPdf>(*paper, DocumentTitle(o.reports), std::move(sink));
    });
    if (!one) return kExitFailed;
  }
  auto progress = run.MakeProgress(o.reports, {"files", "pages"});
  // For one document a worker reads each file through once, so that a file
  // that cannot be read whole is left out before any of it is drawn; the
  // delivery then draws it, in argument order. For a PDF beside each file,
  // the worker draws it into its own output as it reads.
  std::vector<FileRead> reads(o.reports.size());
  auto work = [&](size_t i) {
    FileOutcome outcome;
    const std::string& path = o.reports[i];
    try {
      if (oneDocument)
        reads[i].read = ReadReport(
            path, [](std::string_view) {}, nullptr);
      else
        DrawBeside(path, *paper, o.force, *progress, reads[i]);
    } catch (Failure& failure) {
      outcome.failure = std::move(failure);
    } catch (const render::RenderError& failure) {
      outcome.failure = DrawingFailure(path, failure.what());
    }
    if (outcome.failure) reads[i] = FileRead{};
    return outcome;
  };
  OutputSet beside;
  PageTally documentPages(*progress);
  auto deliver = [&](size_t i, FileOutcome& outcome) {
    FileRead kept = std::move(reads[i]);
    const std::string& path = o.reports[i];
    DeliverDrawing(run, path, outcome, oneDocument, [&] {
      TellMarks(*progress, path, kept.read);
      if (oneDocument)
        DrawInto(*one, path, kept.read, documentPages, *progress);
      else
        beside.Adopt(std::move(kept.outputs));
    });
  };
  if (auto ended = DrawInOrder(run, o.reports.size(), work, deliver, *progress,
                               oneDocument ? std::function<void()>([&] { one->End(); }) : nullptr, o.output))
    return *ended;
  return FinishDrawing(run, one ? &one->output() : nullptr, one ? one->Pages() : 0, beside, [&](size_t count) {
    return Counted(count, "PDF file", "PDF files") + " beside the reports (" + beside.State() + "), " +
           Counted(beside.Pages(), "page", "pages");
  });
}

}  // namespace

void AddPdfCommand(CLI::App& app, CommandAction& chosen) {
  auto o = std::make_shared<PdfOptions>();
  CLI::App* command = app.add_subcommand(
      "pdf",
      "Turn printer-formatted files into a PDF: one page a 66-line form, 10 characters and 6 lines to the inch.");
  command->add_option("-o,--output", o->output, "one PDF of every REPORT (default: a PDF beside each, REPORT.pdf)")
      ->type_name("FILE");
  command->add_flag("--force", o->force, "replace PDF files that exist");
  AddPaperOptions(*command, o->page, "the pages");
  AddCommonOptions(*command, o->common);
  command->add_option("REPORT", o->reports, "printer-formatted files (- reads one from standard input)")->required();
  command->callback([o, &chosen] { chosen = [o] { return RunPdf(*o); }; });
}

}  // namespace vigilon::cli
