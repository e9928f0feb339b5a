// plot: a picture of every session, one PDF page or one PNG or SVG image
// each.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

// A session kept for a document drawn later, in argument order.
struct KeptSession {
  SessionRecord record;
};

// What a worker leaves for the delivery of one data file.
struct FilePlots {
  StudyParameters study;
  DataFileState state;
  std::vector<KeptSession> sessions;                         // one PDF of every file
  std::vector<std::pair<std::string, std::string>> images;  // name, bytes
};

std::string ImageName(const std::string& dataPath, long position, const std::string& format) {
  char number[16];
  std::snprintf(number, sizeof number, "%04ld", position);
  return BaseName(dataPath) + "-" + number + "." + format;
}

int RunPlot(const PlotOptions& o) {
  CommandRun run("plot", o.common);
  const bool pdf = o.format == "pdf";
  if (!pdf && o.output.empty()) {
    run.Tell("--format " + o.format + " needs -o DIR, the folder for the images");
    return kExitBadUse;
  }
  if (!CheckFont(run)) return kExitFailed;
  // The images' folder is made when it is not there yet.
  if (!pdf && mkdir(o.output.c_str(), 0777) != 0 && errno != EEXIST) {
    run.Tell(o.output + ": " + std::strerror(errno));
    return kExitFailed;
  }
  const bool oneDocument = pdf && !o.output.empty();
  const render::ImageFormat format = o.format == "svg" ? render::ImageFormat::Svg : render::ImageFormat::Png;
  std::unique_ptr<OutputFile> output;
  std::unique_ptr<render::SessionPlotPdf> document;
  if (oneDocument) {
    try {
      output = NewOutputFile(o.output);
      document = std::make_unique<render::SessionPlotPdf>(
          DocumentTitle(o.data), [&output](const char* data, size_t size) { output->Write({data, size}); });
    } catch (const Failure& failure) {
      run.Tell(failure);
      return kExitFailed;
    }
  }

  std::vector<FilePlots> plots(o.data.size());
  auto progress = run.MakeProgress(o.data);
  auto work = [&](size_t i) {
    FilePlots& kept = plots[i];
    std::string ownPdf;
    std::unique_ptr<render::SessionPlotPdf> own;
    SessionWalk walk;
    walk.onSession = [&](EngineRig& rig, DataFileReader& reader) {
      Program& p = rig.program();
      render::SessionPlotInput input{p.study, p.record, p.dataFile, o.study.hideCondition};
      try {
        if (oneDocument) {
          kept.sessions.push_back(KeptSession{p.record});
        } else if (pdf) {
          if (!own)
            own = std::make_unique<render::SessionPlotPdf>(
                BaseName(o.data[i]), [&ownPdf](const char* data, size_t size) { ownPdf.append(data, size); });
          own->Add(input);
        } else {
          kept.images.emplace_back(ImageName(o.data[i], reader.RecordPosition(), o.format),
                                   render::SessionPlotImage(input, format));
        }
      } catch (const render::RenderError& failure) {
        throw DrawingFailure(o.data[i], failure.what());
      }
    };
    walk.bytes = [&](EngineRig& rig) {
      kept.study = rig.program().study;
      kept.state = rig.program().dataFile;
      if (own) {
        try {
          own->Finish();
        } catch (const render::RenderError& failure) {
          throw DrawingFailure(o.data[i], failure.what());
        }
      }
      return std::move(ownPdf);
    };
    FileOutcome outcome = WalkDataFile(o.data[i], o.study, o.filter, *progress, walk);
    if (outcome.failure) kept = FilePlots{};
    return outcome;
  };

  OutputSet files;
  std::vector<std::string> drawn;  // the files the document holds, for its title
  auto deliver = [&](size_t i, FileOutcome& outcome) {
    FilePlots kept = std::move(plots[i]);
    if (!outcome.failure) {
      try {
        if (oneDocument) {
          for (const KeptSession& session : kept.sessions)
            document->Add({kept.study, session.record, kept.state, o.study.hideCondition});
          if (!kept.sessions.empty()) drawn.push_back(o.data[i]);
        } else if (pdf) {
          if (!outcome.bytes.empty()) files.Add(o.data[i] + ".pdf", outcome.bytes);
        } else {
          for (const auto& [name, bytes] : kept.images) files.Add(o.output + "/" + name, bytes);
        }
      } catch (Failure& failure) {
        if (oneDocument) throw;  // the document itself cannot be written
        outcome.failure = std::move(failure);
      }
    }
    run.Deliver(o.data[i], outcome, nullptr);
  };
  auto endDocument = [&] {
    if (document->Pages() == 0) return;
    document->SetTitle(DocumentTitle(drawn));
    document->Finish();
  };
  if (auto ended = DrawInOrder(run, o.data.size(), work, deliver, *progress,
                               oneDocument ? std::function<void()>(endDocument) : nullptr, o.output))
    return *ended;
  return FinishDrawing(run, output.get(), oneDocument ? document->Pages() : 0, files,
                       Counted(files.Count(), o.format + " file", o.format + " files") +
                           (pdf ? " beside the data files" : " in " + o.output) + " (new)");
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
