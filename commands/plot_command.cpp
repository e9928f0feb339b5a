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
class GroupPlotRun {
 public:
  GroupPlotRun(const PlotOptions& o, CommandRun& run, render::Paper paper)
      : o_(o),
        run_(run),
        paper_(paper),
        pdf_(o.format == "pdf"),
        key_(*render::GroupKeyNamed(o.by)),
        taken_(o.data.size()) {
    for (const std::string& name : o.measures)
      if (const render::GroupMeasure* measure = render::GroupMeasureNamed(name);
          measure && std::find(measures_.begin(), measures_.end(), measure) == measures_.end())
        measures_.push_back(measure);
  }

  int Run(CommandFolder* folder) {
    if (pdf_) {
      try {
        output_ = NewOutputFile(o_.output, o_.force);
      } catch (const Failure& failure) {
        run_.Tell(failure);
        return kExitFailed;
      }
    }
    auto progress = run_.MakeProgress(o_.data);
    progress_ = progress.get();
    if (auto ended = DrawInOrder(
            run_, o_.data.size(), [&](size_t i) { return Take(i); },
            [&](size_t i, FileOutcome& outcome) { Join(i, outcome); }, *progress,
            [&] { KeepingValues([&] { Draw(); }); }, o_.output))
      return *ended;
    return FinishDrawing(
        run_, output_.get(), pages_, files_,
        [&](size_t count) {
          return Counted(count, o_.format + " file", o_.format + " files") + " in " + o_.output + " (" +
                 files_.State() + ")";
        },
        folder);
  }

 private:
  // A worker's file: its sessions in groups, their values waiting on the
  // disk; nothing of a file that failed.
  FileOutcome Take(size_t i) {
    std::optional<render::GroupPlot>& kept = taken_[i];
    SessionWalk walk;
    walk.onSession = [&](FileEngine& engine, DataFileReader&) {
      CheckInterrupt();
      EngineState& p = engine.program();
      KeepingValues([&] {
        if (!kept) kept.emplace(key_, measures_, render::BehaviourNames(p.study), "", std::make_unique<SpillFile>());
        kept->Add(render::GroupSession(key_, measures_, p.study, p.record, p.dataFile, o_.study.hideCondition,
                                       render::DrawnName(o_.data[i]), i));
      });
    };
    FileOutcome outcome = WalkDataFile(o_.data[i], o_.study, o_.filter, *progress_, walk);
    if (outcome.failure) kept.reset();
    return outcome;
  }

  // A file's sessions join the plot in its turn. The files drawn share
  // their behaviours: the first file with a session sets them, and a file
  // of other behaviours is refused; more groups than a plot shows apart
  // end the run.
  void Join(size_t i, FileOutcome& outcome) {
    std::optional<render::GroupPlot> kept = std::move(taken_[i]);
    const std::string& path = o_.data[i];
    if (!outcome.failure && kept) {
      if (!plot_) {
        // The first file's sessions are the plot's as they stand.
        plot_ = std::move(kept);
        first_ = path;
        drawn_.push_back(path);
      } else if (kept->Behaviours() != plot_->Behaviours()) {
        outcome.failure = DrawingFailure(path, "its behaviours are not those of " + first_ + ": not drawn");
      } else {
        KeepingValues([&] { plot_->AddAll(*kept); });  // a failure ends the run
        drawn_.push_back(path);
      }
      if (plot_->Groups().size() > render::kMostGroups) {
        Failure failure;
        failure.file = o_.output;
        failure.reason = "the sessions fall in " + std::to_string(plot_->Groups().size()) + " groups by " + o_.by +
                         ", more than a plot shows apart (at most " + std::to_string(render::kMostGroups) +
                         "): draw fewer sessions (--subject, --condition, --date, --records) or by another key";
        throw failure;
      }
    }
    run_.Deliver(path, outcome, nullptr);
  }

  // Once every file is in: a page (or an image) a measure.
  void Draw() {
    if (!plot_ || plot_->Sessions() == 0) return;
    plot_->SetSource(DocumentTitle(drawn_));
    if (pdf_) {
      render::PlotPdf document(DocumentTitle(drawn_), SinkTo(*output_));
      render::AddGroupPlotPages(document, *plot_, paper_);
      document.Finish();
      output_->Seal();
      pages_ = document.Pages();
      return;
    }
    std::vector<FinishedOutput> images;
    for (size_t m = 0; m < measures_.size(); ++m) {
      CheckInterrupt();
      auto file =
          NewOutputFile(NamedInFolder(o_.output, GroupImageName(o_.by, measures_[m]->name, o_.format), ""), o_.force);
      render::GroupPlotImage(*plot_, m, paper_, ImageFormatOf(o_.format), SinkTo(*file),
                             render::PixelsPerPoint(o_.dpi));
      file->Seal();
      images.push_back(FinishedOutput{std::move(file), 1});
    }
    files_.Adopt(std::move(images));
  }

  const PlotOptions& o_;
  CommandRun& run_;
  const render::Paper paper_;
  const bool pdf_;
  const render::GroupKey key_;
  std::vector<const render::GroupMeasure*> measures_;
  std::unique_ptr<OutputFile> output_;  // the PDF
  Progress* progress_ = nullptr;
  std::vector<std::optional<render::GroupPlot>> taken_;  // each written by its own file's worker only
  std::optional<render::GroupPlot> plot_;
  std::string first_;
  std::vector<std::string> drawn_;
  OutputSet files_;  // the images
  int pages_ = 0;
};

int RunGroupPlot(const PlotOptions& o, CommandRun& run, render::Paper paper, CommandFolder* folder) {
  return GroupPlotRun(o, run, paper).Run(folder);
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
