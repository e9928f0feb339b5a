#pragma once
// What the drawing commands (pdf, plot) share: the font check, document
// titles, whole input files, a drawing failure as a told failure, and a
// set of output files committed together at the end.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"

namespace vigilon::cli {

// Whether a face for the PC set was found; when not, the failure is told.
// A face other than DejaVu Sans Mono is said in a note (unless quiet).
bool CheckFont(CommandRun& run);

// The file's name without its folder.
std::string BaseName(const std::string& path);
// The names of the files joined by ", ", for a document's title.
std::string DocumentTitle(const std::vector<std::string>& paths);

// "1 page", "3 pages".
std::string Counted(size_t count, const std::string& one, const std::string& many);

// Every byte of a file; throws a Failure that names it.
std::string ReadWholeFile(const std::string& path);

// A drawing that failed (RenderError), as a failure of `file`.
Failure DrawingFailure(const std::string& file, const std::string& reason);

// A new output file; one that exists is refused (a drawing is never added
// to). Throws a Failure.
std::unique_ptr<OutputFile> NewOutputFile(const std::string& path);

// New output files, each written whole, all committed by CommitAll.
class OutputSet {
 public:
  // Throws a Failure (an existing file, an unwritable folder).
  void Add(const std::string& path, const std::string& bytes);
  // Commits every file; a failure is told and the others still go in.
  void CommitAll(CommandRun& run);
  size_t Count() const { return files_.size(); }
  std::uint64_t Bytes() const { return bytes_; }

 private:
  std::vector<std::unique_ptr<OutputFile>> files_;
  std::uint64_t bytes_ = 0;
};

// Runs the files through RunInOrder, then `endDocument` (when given); an
// interrupt, or a failure of the output or of the drawing, ends the run and
// gives its exit status; nothing when the run goes on to its summary.
std::optional<int> DrawInOrder(CommandRun& run, size_t count, const std::function<FileOutcome(size_t)>& work,
                               const std::function<void(size_t, FileOutcome&)>& deliver, Progress& progress,
                               const std::function<void()>& endDocument, const std::string& outputName);

// The end of a drawing command: the one document of `pages` pages (not
// written when it has none), or else the set of files, said as `filesWhere`;
// the summary; the exit status.
int FinishDrawing(CommandRun& run, OutputFile* document, int pages, OutputSet& files, const std::string& filesWhere);

}  // namespace vigilon::cli
