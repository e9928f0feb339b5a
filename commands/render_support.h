#pragma once
// What the drawing commands (pdf, plot) share: the font check, document
// titles, input files read a piece at a time, outputs written as they are
// made and closed once complete, a drawing failure as a told failure, the
// set of finished outputs committed together at the end, and the folder a
// run made for its images.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command.h"
#include "commands/outputs/output_folder.h"
#include "host/path_names.h"
#include "render/render_error.h"
#include "render/sink_surface.h"

namespace vigilon::cli {

// Whether a face for the PC set was found; when not, the failure is told.
// A face other than DejaVu Sans Mono is said in a note (unless quiet).
bool CheckFont(CommandRun& run);

// The names of the files as drawn (DrawnName) joined by ", ", for a
// document's title and a group plot's heading.
std::string DocumentTitle(const std::vector<std::string>& paths);

// "1 page", "3 pages".
std::string Counted(size_t count, const std::string& one, const std::string& many);

// Throws Interrupted when a signal asked the run to end: every loop of a
// drawing (a piece of a file, a page, a session) asks before it goes on.
void CheckInterrupt();

// An input file read a piece at a time. Failures throw a Failure naming it.
class PieceReader {
 public:
  explicit PieceReader(const std::string& path);
  ~PieceReader();
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;
  // The next piece, or false at the end; asks for an interrupt first.
  bool Next(std::string_view& piece);

 private:
  std::string path_;
  int fd_ = -1;
  std::vector<char> buffer_;
};

// A drawing that failed (RenderError), as a failure of `file`.
Failure DrawingFailure(const std::string& file, const std::string& reason);

// A new output file; one that exists is refused unless `replace` (--force)
// says to replace it (a drawing is never added to). Throws a Failure.
std::unique_ptr<OutputFile> NewOutputFile(const std::string& path, bool replace);

// Where a document's bytes go as they are made: to the output, asking for
// an interrupt at every write.
render::ByteSink SinkTo(OutputFile& file);

// An output whose last byte is written: sealed (its descriptor closed),
// waiting for the end of the run.
struct FinishedOutput {
  std::unique_ptr<OutputFile> file;
  int pages = 0;
};

// The finished outputs of a run, by the input they came from; all are
// committed at the end.
class OutputSet {
 public:
  // The outputs of one input.
  void Adopt(std::vector<FinishedOutput> outputs) { groups_.push_back(std::move(outputs)); }
  // Commits every output. When one cannot be committed, the failure is
  // told and every output of its input is removed, the input counted as
  // failed. An interrupt removes every output committed so far and throws
  // Interrupted.
  void CommitAll(CommandRun& run);
  // What was committed.
  size_t Count() const { return committed_; }
  std::uint64_t Bytes() const { return bytes_; }
  std::uint64_t Pages() const { return pages_; }
  const std::vector<std::string>& Paths() const { return paths_; }
  // For the summary: "new", "replaced" or "2 replaced".
  std::string State() const { return ReplacedOf(replaced_, committed_); }

 private:
  std::vector<std::vector<FinishedOutput>> groups_;
  std::vector<std::string> paths_;
  size_t replaced_ = 0;
  size_t committed_ = 0;
  std::uint64_t bytes_ = 0;
  std::uint64_t pages_ = 0;
};

// Counts a document's pages into the progress line's tally as they are
// drawn, so that it moves within a long file: `Update` with the pages the
// document has now adds those not counted yet.
class PageTally {
 public:
  explicit PageTally(Progress& progress) : progress_(progress) {}
  void Update(int pages) {
    if (pages <= counted_) return;
    progress_.AddTally(static_cast<std::uint64_t>(pages - counted_));
    counted_ = pages;
  }

 private:
  Progress& progress_;
  int counted_ = 0;
};

// Notes on standard error that are not failures (the exit status stays):
// "vigilon-support COMMAND: TEXT", the progress line wiped first.
void TellNote(const std::string& command, Progress& progress, const std::string& text);

// -o FILE of a drawing command: one document of every input, drawn into
// its output as it is made. Document is a render document (FormPdf,
// SessionPlotPdf): SetTitle, Finish and Pages.
template <typename Document>
class OneDocument {
 public:
  // The output opened and the document begun by `begin(sink)`; nothing
  // (told) when either fails.
  template <typename Begin>
  static std::unique_ptr<OneDocument> Open(CommandRun& run, const std::string& path, bool replace, Begin begin) {
    auto one = std::unique_ptr<OneDocument>(new OneDocument);
    try {
      one->output_ = NewOutputFile(path, replace);
      one->document_ = begin(SinkTo(*one->output_));
    } catch (const Failure& failure) {
      run.Tell(failure);
      return nullptr;
    } catch (const render::RenderError& failure) {
      run.Tell(DrawingFailure(path, failure.what()));
      return nullptr;
    }
    return one;
  }
  Document& document() { return *document_; }
  OutputFile& output() { return *output_; }
  // An input whose pages are all in: named in the document's title.
  void Drew(const std::string& path) { drawn_.push_back(path); }
  // After the last input: titled by the inputs drawn, finished and sealed,
  // unless it has no page (then it is not written).
  void End() {
    if (document_->Pages() == 0) return;
    document_->SetTitle(DocumentTitle(drawn_));
    document_->Finish();
    output_->Seal();
  }
  int Pages() const { return document_->Pages(); }

 private:
  OneDocument() = default;
  std::unique_ptr<OutputFile> output_;
  std::unique_ptr<Document> document_;
  std::vector<std::string> drawn_;
};

// The delivery of one input of a drawing command, in argument order:
// `draw` (drawing it into the one document, or adopting the outputs it
// made) unless it failed, then its outcome told. A failure of `draw` is the
// input's own, except in one document, which cannot take back what it drew:
// then it ends the run.
void DeliverDrawing(CommandRun& run, const std::string& path, FileOutcome& outcome, bool oneDocument,
                    const std::function<void()>& draw);

// Runs the files through RunInOrder, then `endDocument` (when given); an
// interrupt, or a failure of the output or of the drawing, ends the run and
// gives its exit status; nothing when the run goes on to its summary.
std::optional<int> DrawInOrder(CommandRun& run, size_t count, const std::function<FileOutcome(size_t)>& work,
                               const std::function<void(size_t, FileOutcome&)>& deliver, Progress& progress,
                               const std::function<void()>& endDocument, const std::string& outputName);

// The end of a drawing command: the one document of `pages` pages (not
// written when it has none), or else the set of outputs, said as
// `filesWhere` (given the number committed), and in their `folder` (when
// given) kept and rid of the earlier outputs; the summary; the exit status.
int FinishDrawing(CommandRun& run, OutputFile* document, int pages, OutputSet& files,
                  const std::function<std::string(size_t)>& filesWhere, CommandFolder* folder = nullptr);

}  // namespace vigilon::cli
