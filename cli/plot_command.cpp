// plot: a picture of every session, one PDF page or one PNG or SVG image
// each.

#include <unistd.h>

#include <cstdio>

#include "cli/command.h"
#include "cli/render_support.h"
#include "render/render_error.h"
#include "render/session_plot.h"

namespace vigilon::cli {

namespace {

struct PlotOptions {
  CommonOptions common;
  StudyOptions study;
  RecordFilter filter;
  std::string output;
  std::string format = "pdf";
  std::vector<std::string> data;
};

// What a worker leaves for the delivery of one data file: its finished
// outputs (a PDF beside it, or its images).
struct FilePlots {
  std::vector<FinishedOutput> outputs;
};

std::string ImageName(const std::string& dataPath, long position, const std::string& format) {
  char number[16];
  std::snprintf(number, sizeof number, "%04ld", position);
  return NameOf(dataPath) + "-" + number + "." + format;
}

int RunPlot(const PlotOptions& o) {
  CommandRun run("plot", o.common);
  const bool pdf = o.format == "pdf";
  if (!pdf && o.output.empty()) {
    run.Tell("--format " + o.format + " needs -o DIR, the folder for the images");
    return kExitBadUse;
  }
  if (!CheckFont(run)) return kExitFailed;
  // The images' folder is made when it is not there yet, and removed again
  // when the run keeps nothing in it.
  std::unique_ptr<MadeFolder> folder;
  if (!pdf) {
    try {
      folder = std::make_unique<MadeFolder>(o.output);
    } catch (const Failure& failure) {
      run.Tell(failure);
      return kExitFailed;
    }
  }
  const bool oneDocument = pdf && !o.output.empty();
  const render::ImageFormat format = o.format == "svg" ? render::ImageFormat::Svg : render::ImageFormat::Png;
  std::unique_ptr<OutputFile> output;
  std::unique_ptr<render::SessionPlotPdf> document;
  if (oneDocument) {
    try {
      output = NewOutputFile(o.output);
      document = std::make_unique<render::SessionPlotPdf>(DocumentTitle(o.data), SinkTo(*output));
    } catch (const Failure& failure) {
      run.Tell(failure);
      return kExitFailed;
    } catch (const render::RenderError& failure) {
      run.Tell(DrawingFailure(o.output, failure.what()));
      return kExitFailed;
    }
  }
  auto drawing = [](const std::string& path, const auto& draw) {
    try {
      draw();
    } catch (const render::RenderError& failure) {
      throw DrawingFailure(path, failure.what());
    }
  };

  // For one document a worker reads each file through once, so that a file
  // that does not fit is left out before any of it is drawn; the delivery
  // then reads it again and draws its sessions, in argument order. For a
  // PDF beside each file, or images, the worker draws each session into
  // its output as it reads, and closes the output once it is complete.
  std::vector<FilePlots> plots(o.data.size());
  const auto sameName = EarlierOfSameName(o.data, [&](const std::string& path) { return pdf ? path : NameOf(path); });
  auto progress = run.MakeProgress(o.data);
  // For one document the drawing is the work: the delivery's pass counts
  // on the progress line, session by session, and the worker's first pass
  // counts nowhere.
  Progress unseen(STDERR_FILENO, false, 0, 0);
  auto work = [&](size_t i) {
    FilePlots& kept = plots[i];
    const std::string& path = o.data[i];
    if (!oneDocument && sameName[i]) {
      FileOutcome refused;
      refused.failure = DrawingFailure(path, std::string(pdf ? "its PDF" : "its images") + " would have the name" +
                                                 (pdf ? " of the PDF of " : "s of the images of ") +
                                                 o.data[*sameName[i]] + ": not drawn");
      return refused;
    }
    std::unique_ptr<OutputFile> ownFile;
    std::unique_ptr<render::SessionPlotPdf> own;
    SessionWalk walk;
    if (!oneDocument) {
      walk.onSession = [&](EngineRig& rig, DataFileReader& reader) {
        CheckInterrupt();
        Program& p = rig.program();
        render::SessionPlotInput input{p.study, p.record, p.dataFile, o.study.hideCondition};
        drawing(path, [&] {
          if (pdf) {
            if (!own) {
              ownFile = NewOutputFile(path + ".pdf");
              own = std::make_unique<render::SessionPlotPdf>(NameOf(path), SinkTo(*ownFile));
            }
            own->Add(input);
          } else {
            auto file = NewOutputFile(o.output + "/" + ImageName(path, reader.RecordPosition(), o.format));
            render::SessionPlotImage(input, format, SinkTo(*file));
            file->Seal();
            kept.outputs.push_back(FinishedOutput{std::move(file), 1});
          }
        });
      };
      walk.bytes = [&](EngineRig&) {
        if (own) {
          drawing(path, [&] { own->Finish(); });
          ownFile->Seal();
          kept.outputs.push_back(FinishedOutput{std::move(ownFile), own->Pages()});
        }
        return std::string();
      };
    }
    FileOutcome outcome = WalkDataFile(path, o.study, o.filter, oneDocument ? unseen : *progress, walk);
    if (outcome.failure) kept = FilePlots{};  // nothing of a file that failed
    return outcome;
  };

  OutputSet files;
  std::vector<std::string> drawn;  // the files the document holds, for its title
  auto deliver = [&](size_t i, FileOutcome& outcome) {
    FilePlots kept = std::move(plots[i]);
    const std::string& path = o.data[i];
    if (!outcome.failure) {
      try {
        if (oneDocument) {
          SessionWalk walk;
          walk.onSession = [&](EngineRig& rig, DataFileReader&) {
            CheckInterrupt();
            Program& p = rig.program();
            drawing(path, [&] { document->Add({p.study, p.record, p.dataFile, o.study.hideCondition}); });
            progress->Draw();
          };
          FileOutcome again = WalkDataFile(path, o.study, o.filter, *progress, walk);
          // The file failed or changed since it was read: what is drawn of
          // it is not the file, and the document cannot take it back.
          if (again.failure) throw *again.failure;
          if (again.sessionsReported != outcome.sessionsReported)
            throw DrawingFailure(path, "the file changed while it was drawn");
          if (outcome.sessionsReported > 0) drawn.push_back(path);
        } else {
          files.Adopt(std::move(kept.outputs));
        }
      } catch (Failure& failure) {
        if (oneDocument) throw;  // the document itself cannot be finished
        outcome.failure = std::move(failure);
      }
    }
    run.Deliver(path, outcome, nullptr);
  };
  auto endDocument = [&] {
    if (document->Pages() == 0) return;
    document->SetTitle(DocumentTitle(drawn));
    document->Finish();
    output->Seal();
  };
  if (auto ended = DrawInOrder(run, o.data.size(), work, deliver, *progress,
                               oneDocument ? std::function<void()>(endDocument) : nullptr, o.output))
    return *ended;
  const int status = FinishDrawing(run, output.get(), oneDocument ? document->Pages() : 0, files, [&](size_t count) {
    return Counted(count, o.format + " file", o.format + " files") +
           (pdf ? " beside the data files (new), " + Counted(files.Pages(), "page", "pages") : " in " + o.output + " (new)");
  });
  if (folder && files.Count() > 0) folder->Keep();
  return status;
}

}  // namespace

void AddPlotCommand(CLI::App& app, CommandAction& chosen) {
  auto o = std::make_shared<PlotOptions>();
  CLI::App* command = app.add_subcommand(
      "plot", "Draw every session: a heat map of its interval table and a time budget, one PDF page or image each.");
  AddStudyOptions(*command, o->study);
  AddFilterOptions(*command, o->filter);
  command->add_option("-o,--output", o->output,
                      "PDF: one file of every session (default: DATA.pdf beside each data file); "
                      "png, svg: the folder for the images (DATA-NNNN.png, NNNN the record's position)")
      ->type_name("PATH");
  command->add_option("--format", o->format, "pdf (default), png or svg")
      ->transform(CLI::IsMember({"pdf", "png", "svg"}, CLI::ignore_case))
      ->type_name("FORMAT");
  AddCommonOptions(*command, o->common);
  AddDataFiles(*command, o->data);
  command->callback([o, &chosen] { chosen = [o] { return RunPlot(*o); }; });
}

}  // namespace vigilon::cli
