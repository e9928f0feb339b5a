// plot: a picture of every session, one PDF page or one PNG or SVG image
// each.

#include <algorithm>
#include <cstdio>
#include <optional>

#include "commands/command.h"
#include "commands/outputs/output_names.h"
#include "commands/paper_options.h"
#include "commands/render_support.h"
#include "host/descriptor.h"
#include "host/options.h"
#include "host/spill_file.h"
#include "render/group_plot.h"
#include "render/render_error.h"
#include "render/session_plot.h"

namespace vigilon::cli {

namespace {

struct PlotOptions {
  CommonOptions common;
  StudyOptions study;
  RecordFilter filter;
  std::string output;
  bool force = false;
  std::string format = "pdf";
  std::string paper;  // empty: the host's default
  int dpi = 150;
  std::string scale = "interval";
  std::string by;  // empty: a page a session
  std::vector<std::string> measures = {"total_s"};
  bool measureGiven = false;
  std::vector<std::string> data;
};

// What a worker leaves for the delivery of one data file: its finished
// outputs (a PDF beside it, or its images).
struct FilePlots {
  std::vector<FinishedOutput> outputs;
};

// The formats of images, each an extension of its own.
constexpr const char* kImageFormats[] = {"png", "svg"};

// A session's image in the folder: DATA-NNNN.FORMAT, NNNN the record's
// position in its file.
std::string ImageName(const std::string& folder, const std::string& dataPath, long position,
                      const std::string& format) {
  char number[16];
  std::snprintf(number, sizeof number, "-%04ld.", position);
  return NamedInFolder(folder, dataPath, number + format);
}

// A group plot's image in the folder: by-KEY-MEASURE.FORMAT.
std::string GroupImageName(const std::string& key, const std::string& measure, const std::string& format) {
  return "by-" + key + "-" + measure + "." + format;
}

// Whether a name in the images' folder is one that plot gives an image,
// of any data file, key, measure or format.
bool IsPlotImageName(const std::string& name) {
  for (const std::string format : kImageFormats) {
    if (!name.ends_with("." + format)) continue;
    const std::string stem = name.substr(0, name.size() - format.size() - 1);
    const size_t dash = stem.rfind('-');
    const std::string number = dash == std::string::npos ? "" : stem.substr(dash + 1);
    if (dash > 0 && number.size() >= 4 && number.find_first_not_of("0123456789") == std::string::npos) return true;
    for (const char* key : render::kGroupKeyNames)
      for (const render::GroupMeasure& measure : render::GroupMeasures())
        if (name == GroupImageName(key, measure.name, format)) return true;
  }
  return false;
}

// What a session is drawn from: the program's study, record and file.
using PlotInputOf = std::function<render::SessionPlotInput(EngineState&)>;

// The PDF beside a data file: its whole name, then ".pdf".
std::string PdfBeside(const std::string& path) { return NamedBeside(path, ".pdf"); }

render::ImageFormat ImageFormatOf(const std::string& format) {
  return format == "svg" ? render::ImageFormat::Svg : render::ImageFormat::Png;
}

// A drawing's failure (RenderError) as a failure of the data file.
template <typename Draw>
void Drawing(const std::string& path, const Draw& draw) {
  try {
    draw();
  } catch (const render::RenderError& failure) {
    throw DrawingFailure(path, failure.what());
  }
}

// A step with the sessions' values in the temporary folder: a failure of
// the folder is a Failure.
template <typename Step>
void KeepingValues(Step&& step) {
  try {
    step();
  } catch (const BasicError& error) {
    throw TemporaryFolderFailure("the sessions' values", error);
  }
}

// plot --by: the sessions of every file in groups, one page (or image) a
// measure. Each worker takes its file's values; the delivery adds them to
// the plot in argument order, so the dots stand where they stand whatever
// --jobs is; the plot is drawn once every file is in.
int RunGroupPlot(const PlotOptions& o, CommandRun& run, render::Paper paper, CommandFolder* folder) {
  const bool pdf = o.format == "pdf";
  const render::ImageFormat format = ImageFormatOf(o.format);
  const render::GroupKey key = *render::GroupKeyNamed(o.by);
  std::vector<const render::GroupMeasure*> measures;
  for (const std::string& name : o.measures)
    if (const render::GroupMeasure* measure = render::GroupMeasureNamed(name);
        measure && std::find(measures.begin(), measures.end(), measure) == measures.end())
      measures.push_back(measure);
  std::unique_ptr<OutputFile> output;
  if (pdf) {
    try {
      output = NewOutputFile(o.output, o.force);
    } catch (const Failure& failure) {
      run.Tell(failure);
      return kExitFailed;
    }
  }

  // What a worker takes of a file: its sessions in groups, their values
  // waiting on the disk.
  struct FileGroups {
    std::optional<render::GroupPlot> plot;
  };
  std::vector<FileGroups> taken(o.data.size());
  auto progress = run.MakeProgress(o.data);
  auto work = [&](size_t i) {
    FileGroups& kept = taken[i];
    SessionWalk walk;
    walk.onSession = [&](FileEngine& engine, DataFileReader&) {
      CheckInterrupt();
      EngineState& p = engine.program();
      KeepingValues([&] {
        if (!kept.plot)
          kept.plot.emplace(key, measures, render::BehaviourNames(p.study), "", std::make_unique<SpillFile>());
        kept.plot->Add(render::GroupSession(key, measures, p.study, p.record, p.dataFile, o.study.hideCondition,
                                            render::DrawnName(o.data[i]), i));
      });
    };
    FileOutcome outcome = WalkDataFile(o.data[i], o.study, o.filter, *progress, walk);
    if (outcome.failure) kept = FileGroups{};  // nothing of a file that failed
    return outcome;
  };

  // The files drawn share their behaviours: the first file with a session
  // sets them, and a file of other behaviours is refused.
  std::optional<render::GroupPlot> plot;
  std::string first;
  std::vector<std::string> drawn;
  auto deliver = [&](size_t i, FileOutcome& outcome) {
    FileGroups kept = std::move(taken[i]);
    const std::string& path = o.data[i];
    if (!outcome.failure && kept.plot) {
      if (!plot) {
        // The first file's sessions are the plot's as they stand.
        plot = std::move(kept.plot);
        first = path;
        drawn.push_back(path);
      } else if (kept.plot->Behaviours() != plot->Behaviours()) {
        outcome.failure = DrawingFailure(path, "its behaviours are not those of " + first + ": not drawn");
      } else {
        KeepingValues([&] { plot->AddAll(*kept.plot); });  // a failure ends the run
        drawn.push_back(path);
      }
      if (plot->Groups().size() > render::kMostGroups) {
        Failure failure;
        failure.file = o.output;
        failure.reason = "the sessions fall in " + std::to_string(plot->Groups().size()) + " groups by " + o.by +
                         ", more than a plot shows apart (at most " + std::to_string(render::kMostGroups) +
                         "): draw fewer sessions (--subject, --condition, --date, --records) or by another key";
        throw failure;
      }
    }
    run.Deliver(path, outcome, nullptr);
  };

  OutputSet files;
  int pages = 0;
  auto drawDocument = [&] {
    if (!plot || plot->Sessions() == 0) return;
    plot->SetSource(DocumentTitle(drawn));
    if (pdf) {
      render::PlotPdf document(DocumentTitle(drawn), SinkTo(*output));
      render::AddGroupPlotPages(document, *plot, paper);
      document.Finish();
      output->Seal();
      pages = document.Pages();
      return;
    }
    std::vector<FinishedOutput> images;
    for (size_t m = 0; m < measures.size(); ++m) {
      CheckInterrupt();
      auto file =
          NewOutputFile(NamedInFolder(o.output, GroupImageName(o.by, measures[m]->name, o.format), ""), o.force);
      render::GroupPlotImage(*plot, m, paper, format, SinkTo(*file), render::PixelsPerPoint(o.dpi));
      file->Seal();
      images.push_back(FinishedOutput{std::move(file), 1});
    }
    files.Adopt(std::move(images));
  };
  auto endDocument = [&] { KeepingValues(drawDocument); };
  if (auto ended = DrawInOrder(run, o.data.size(), work, deliver, *progress, endDocument, o.output)) return *ended;
  return FinishDrawing(
      run, output.get(), pages, files,
      [&](size_t count) {
        return Counted(count, o.format + " file", o.format + " files") + " in " + o.output + " (" + files.State() + ")";
      },
      folder);
}

// What a worker leaves of a data file drawn on its own (a PDF beside it,
// or its images): each session drawn into its output as the file is read,
// and each output sealed once complete.
FileOutcome DrawOwnOutputs(const PlotOptions& o, const std::string& path, const PlotInputOf& plotOf, Progress& progress,
                           FilePlots& kept) {
  const bool pdf = o.format == "pdf";
  std::unique_ptr<OutputFile> ownFile;
  std::unique_ptr<render::SessionPlotPdf> own;
  SessionWalk walk;
  walk.onSession = [&](FileEngine& engine, DataFileReader& reader) {
    CheckInterrupt();
    const render::SessionPlotInput input = plotOf(engine.program());
    Drawing(path, [&] {
      if (pdf) {
        if (!own) {
          ownFile = NewOutputFile(PdfBeside(path), o.force);
          own = std::make_unique<render::SessionPlotPdf>(DocumentTitle({path}), SinkTo(*ownFile));
        }
        own->Add(input);
      } else {
        auto file = NewOutputFile(ImageName(o.output, path, reader.RecordPosition(), o.format), o.force);
        render::SessionPlotImage(input, ImageFormatOf(o.format), SinkTo(*file), render::PixelsPerPoint(o.dpi));
        file->Seal();
        kept.outputs.push_back(FinishedOutput{std::move(file), 1});
      }
    });
  };
  walk.bytes = [&](FileEngine&) {
    if (own) {
      Drawing(path, [&] { own->Finish(); });
      ownFile->Seal();
      kept.outputs.push_back(FinishedOutput{std::move(ownFile), own->Pages()});
    }
    return std::string();
  };
  return WalkDataFile(path, o.study, o.filter, progress, walk);
}

// The data file drawn into the one document, read again: a file that
// failed or changed since the worker read it is a failure of the whole
// document, which cannot take back what it drew.
void DrawInto(OneDocument<render::SessionPlotPdf>& one, const PlotOptions& o, const std::string& path,
              const FileOutcome& first, const PlotInputOf& plotOf, Progress& progress) {
  SessionWalk walk;
  walk.onSession = [&](FileEngine& engine, DataFileReader&) {
    CheckInterrupt();
    Drawing(path, [&] { one.document().Add(plotOf(engine.program())); });
    progress.Draw();
  };
  FileOutcome again = WalkDataFile(path, o.study, o.filter, progress, walk);
  if (again.failure) throw *again.failure;
  if (again.sessionsReported != first.sessionsReported)
    throw DrawingFailure(path, "the file changed while it was drawn");
  if (first.sessionsReported > 0) one.Drew(path);
}

// A page or an image a session. For one document a worker reads each file
// through once, so that a file that does not fit is left out before any of
// it is drawn; the delivery then reads it again and draws its sessions, in
// argument order. For a PDF beside each file, or images, the worker draws
// each session into its output as it reads.
int RunSessionPlots(const PlotOptions& o, CommandRun& run, render::Paper paper, CommandFolder* folder) {
  const bool pdf = o.format == "pdf";
  const bool oneDocument = pdf && !o.output.empty();
  const render::ColourScale colours =
      o.scale == "session" ? render::ColourScale::Session : render::ColourScale::Interval;
  const PlotInputOf plotOf = [&](EngineState& p) {
    return render::SessionPlotInput{p.study, p.record, p.dataFile, o.study.hideCondition, paper, colours};
  };
  std::unique_ptr<OneDocument<render::SessionPlotPdf>> one;
  if (oneDocument) {
    one = OneDocument<render::SessionPlotPdf>::Open(run, o.output, o.force, [&](render::ByteSink sink) {
      return std::make_unique<render::SessionPlotPdf>(DocumentTitle(o.data), std::move(sink));
    });
    if (!one) return kExitFailed;
  }
  std::vector<FilePlots> plots(o.data.size());
  auto progress = run.MakeProgress(o.data);
  // For one document the drawing is the work: the delivery's pass counts
  // on the progress line, session by session, and the worker's first pass
  // counts nowhere.
  Progress unseen(kStandardError, false, 0, 0);
  auto work = [&](size_t i) {
    FileOutcome outcome = oneDocument ? WalkDataFile(o.data[i], o.study, o.filter, unseen, SessionWalk{})
                                      : DrawOwnOutputs(o, o.data[i], plotOf, *progress, plots[i]);
    if (outcome.failure) plots[i] = FilePlots{};  // nothing of a file that failed
    return outcome;
  };
  OutputSet files;
  auto deliver = [&](size_t i, FileOutcome& outcome) {
    FilePlots kept = std::move(plots[i]);
    DeliverDrawing(run, o.data[i], outcome, oneDocument, [&] {
      if (oneDocument)
        DrawInto(*one, o, o.data[i], outcome, plotOf, *progress);
      else
        files.Adopt(std::move(kept.outputs));
    });
  };
  if (auto ended = DrawInOrder(run, o.data.size(), work, deliver, *progress,
                               oneDocument ? std::function<void()>([&] { one->End(); }) : nullptr, o.output))
    return *ended;
  return FinishDrawing(
      run, one ? &one->output() : nullptr, one ? one->Pages() : 0, files,
      [&](size_t count) {
        return Counted(count, o.format + " file", o.format + " files") +
               (pdf ? " beside the data files (" + files.State() + "), " + Counted(files.Pages(), "page", "pages")
                    : " in " + o.output + " (" + files.State() + ")");
      },
      folder);
}

// Options that do not go together, told before anything is done.
std::optional<std::string> RefusedOptions(const PlotOptions& o) {
  if (o.format != "pdf" && o.output.empty()) return "--format " + o.format + " needs -o DIR, the folder for the images";
  if (o.by.empty() && o.measureGiven) return "--measure is for the group plots of --by";
  if (!o.by.empty() && o.output.empty()) return "--by needs -o, the PDF of the groups";
  return std::nullopt;
}

// Outputs named after their data files that would have one name.
std::optional<std::string> NameClash(const PlotOptions& o) {
  if (!o.by.empty() || (o.format == "pdf" && !o.output.empty())) return std::nullopt;
  if (o.format == "pdf") return OutputNameClash(o.data, PdfBeside, "give -o FILE for one PDF of them");
  return OutputNameClash(
      o.data, [&](const std::string& path) { return NamedInFolder(o.output, path, "-NNNN." + o.format); },
      "give data files of different names", "name the data file");
}

int RunPlot(const PlotOptions& o) {
  CommandRun run("plot", o.common);
  render::Paper paper;
  try {
    PaperOptions page;
    page.paper = o.paper;
    paper = render::PaperOf(ChosenPaper(page, ProcessEnvironment()));
  } catch (const render::BadPaper& bad) {
    run.Tell(bad.what() + std::string(kPaperHint));
    return kExitBadUse;
  }
  for (const std::optional<std::string>& refused : {RefusedOptions(o), NameClash(o)})
    if (refused) {
      run.Tell(*refused);
      return kExitBadUse;
    }
  if (!CheckFont(run)) return kExitFailed;
  // The images' folder is made when it is not there yet, and removed again
  // when the run keeps nothing in it.
  std::unique_ptr<CommandFolder> folder;
  if (o.format != "pdf" && !(folder = MakeOutputFolder(run, o.output, o.force, IsPlotImageName))) return kExitFailed;
  if (!o.by.empty()) return RunGroupPlot(o, run, paper, folder.get());
  return RunSessionPlots(o, run, paper, folder.get());
}

}  // namespace

void AddPlotCommand(CLI::App& app, CommandAction& chosen) {
  auto o = std::make_shared<PlotOptions>();
  CLI::App* command = app.add_subcommand(
      "plot", "Draw every session: a heat map of its interval table and a time budget, one PDF page or image each.");
  AddStudyOptions(*command, o->study);
  AddFilterOptions(*command, o->filter);
  command
      ->add_option("-o,--output", o->output,
                   "PDF: one file of every session (default: DATA.pdf beside each data file); "
                   "png, svg: the folder for the images (DATA-NNNN.png, NNNN the record's position), made with "
                   "the folders above it when missing")
      ->type_name("PATH");
  command->add_flag("--force", o->force,
                    "replace outputs that exist; in the images' folder, also remove the earlier images this run does "
                    "not draw (it may hold nothing else)");
  command->add_option("--format", o->format, "pdf (default), png or svg")
      ->transform(CLI::IsMember({"pdf", "png", "svg"}, CLI::ignore_case))
      ->type_name("FORMAT");
  command
      ->add_option("--paper", o->paper,
                   "the paper of the pages and images, lying down: letter or a4 (default: PAPERSIZE, else "
                   "/etc/papersize, else the locale's paper, else letter)")
      ->transform(CLI::IsMember(
          std::vector<std::string>(std::begin(render::kPaperNames), std::end(render::kPaperNames)), CLI::ignore_case))
      ->type_name("PAPER");
  command->add_option("--dpi", o->dpi, "png: the dots to the inch of the images (default: 150)")
      ->check(CLI::Range(72, 600))
      ->type_name("N");
  command
      ->add_option("--scale", o->scale,
                   "the heat map's colours: interval (default), 0 to the accumulation interval's length on every "
                   "page; session, 0 to each session's largest cell")
      ->transform(CLI::IsMember({"interval", "session"}, CLI::ignore_case))
      ->type_name("SCALE");
  command
      ->add_option(
          "--by", o->by,
          "group plots instead: the sessions of every file in groups by condition, selection, subject, "
          "observer, file or date; a page (png, svg: an image by-KEY-MEASURE) a measure, a bar a group at "
          "its mean with its standard error, a dot a session (at most 100 groups; on a PDF or SVG page of more "
          "than 20,000 dots they are drawn as an image of 300 dpi)")
      ->transform(
          CLI::IsMember(std::vector<std::string>(std::begin(render::kGroupKeyNames), std::end(render::kGroupKeyNames)),
                        CLI::ignore_case)
              .description(""))
      ->type_name("KEY");
  std::vector<std::string> measureNames;
  for (const render::GroupMeasure& measure : render::GroupMeasures()) measureNames.push_back(measure.name);
  command
      ->add_option("--measure", o->measures,
                   "with --by: a measure to draw, a page each (repeatable; default: total_s): total_s, frequency, "
                   "share_of_test, rate_per_min, mean_bout_s, intervals_present, share_of_intervals or latency_s, as "
                   "the export's totals table has them")
      ->transform(CLI::IsMember(measureNames).description(""))
      ->each([o](const std::string&) { o->measureGiven = true; })
      ->type_name("MEASURE");
  AddCommonOptions(*command, o->common);
  AddDataFiles(*command, o->data);
  command->callback([o, &chosen] { chosen = [o] { return RunPlot(*o); }; });
}

}  // namespace vigilon::cli
