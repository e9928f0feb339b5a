/*
 * Carries a drawing command from its font check to its exit status. DrawInOrder runs the inputs
 * and turns what is thrown into a told failure and a status; DeliverDrawing, for use as its
 * delivery step, decides whether a failure stays with one input. FinishDrawing comes last and
 * commits the separate outputs through OutputSet, so they appear only after the inputs are
 * through. Interrupts travel as exceptions raised by CheckInterrupt, which the reading, writing
 * and committing loops call.
 */
#include "commands/render_support.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "host/drive_map.h"
#include "host/errno_codes.h"
#include "host/posix_file_system.h"
#include "host/signals.h"
#include "render/pc_font.h"
#include "render/render_error.h"

namespace vigilon::cli {

namespace {

constexpr size_t kPieceBytes = 65536;

// Each reader has a file layer of its own: readers run on several threads.
PosixFileSystem& ReaderFiles() {
  thread_local PosixFileSystem files = PosixFileSystem::ForHostPaths();
  return files;
}

}  // namespace

// Get throws when there is no usable face, and that alone gives false. A note that cannot be
// written is dropped, since the font itself is there.
bool CheckFont(CommandRun& run) {
  try {
    const render::PcFont& font = render::PcFont::Get();
    if (!font.Note().empty() && !run.options().quiet) {
      try {
        WriteAll(kStandardError, "vigilon-support: " + font.Note() + "\n");
      } catch (const BasicError&) {
      }
    }
    return true;
  } catch (const render::RenderError& missing) {
    run.Tell(missing.what());
    return false;
  }
}

std::string DocumentTitle(const std::vector<std::string>& paths) {
  std::string title;
  for (const auto& path : paths) title += (title.empty() ? "" : ", ") + render::DrawnName(NameOf(path));
  return title;
}

std::string Counted(size_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

void CheckInterrupt() {
  if (InterruptRequested()) throw Interrupted{};
}

PieceReader::PieceReader(const std::string& path) : path_(path) {
  try {
    fd_ = ReaderFiles().OpenForReading(path);
  } catch (const BasicError& error) {
    throw FailureOn(path, error);
  }
  buffer_.resize(kPieceBytes);
}

PieceReader::~PieceReader() {
  if (fd_ >= 0) close(fd_);
}

bool PieceReader::Next(std::string_view& piece) {
  CheckInterrupt();
  size_t got;
  try {
    got = ReaderFiles().Read(fd_, buffer_.data(), buffer_.size());
  } catch (const BasicError& error) {
    throw FailureOn(path_, error);
  }
  // The view points into buffer_, which the next call overwrites, so a caller must use or copy the
  // piece before asking again. A short read is still a piece; only zero bytes mean the end.
  piece = std::string_view(buffer_.data(), got);
  return got > 0;
}

Failure DrawingFailure(const std::string& file, const std::string& reason) {
  Failure failure;
  failure.file = file;
  failure.reason = reason;
  return failure;
}

std::unique_ptr<OutputFile> NewOutputFile(const std::string& path, bool replace) {
  return std::make_unique<OutputFile>(path, replace ? OutputFile::Mode::Replace : OutputFile::Mode::New,
                                      "give --force to replace it");
}

render::ByteSink SinkTo(OutputFile& file) {
  // The sink holds a reference, so the file must outlive it. OneDocument declares output_ before
  // document_ for this: members are destroyed in reverse order, the document first.
  return [&file](const char* data, size_t size) {
    CheckInterrupt();
    file.Write(std::string_view(data, size));
  };
}

void OutputSet::CommitAll(CommandRun& run) {
  // Plain pointers into groups_, which owns the files; an entry must leave this list before its
  // file is destroyed.
  std::vector<OutputFile*> done;  // committed, removed again on an interrupt
  try {
    for (auto& group : groups_) {
      size_t k = 0;
      try {
        for (; k < group.size(); ++k) {
          CheckInterrupt();
          group[k].file->Commit();
          done.push_back(group[k].file.get());
        }
      } catch (const Failure& failure) {
        // Nothing of an input whose outputs are not all in place.
        for (size_t j = 0; j < k; ++j) {
          // Each commit added one entry, so the last k entries are this group's. If the third of
          // three outputs fails, k is 2: two files are withdrawn and two entries popped. This has
          // to precede the clear below, or a later interrupt would withdraw files that no longer
          // exist.
          group[j].file->Withdraw();
          done.pop_back();
        }
        group.clear();  // the others are abandoned
        run.Tell(failure);
        ++run.summary().failedFiles;
        continue;
      }
      // Totals are added only once the whole group is in place, so an input that failed halfway
      // counts for nothing.
      for (const FinishedOutput& output : group) {
        ++committed_;
        replaced_ += output.file->State() == "replaced";
        paths_.push_back(output.file->Path());
        bytes_ += output.file->BytesWritten();
        pages_ += static_cast<std::uint64_t>(output.pages);
      }
    }
  } catch (const Interrupted&) {
    // Reaches back over all earlier inputs, not just the current group.
    for (OutputFile* file : done) file->Withdraw();
    throw;
  }
}

void TellNote(const std::string& command, Progress& progress, const std::string& text) {
  progress.Wipe();
  try {
    WriteAll(kStandardError, "vigilon-support " + command + ": " + text + "\n");
  } catch (const BasicError&) {
    // Standard error is gone: a note is not worth a failure.
  }
}

void DeliverDrawing(CommandRun& run, const std::string& path, FileOutcome& outcome, bool oneDocument,
                    const std::function<void()>& draw) {
  if (!outcome.failure) {
    try {
      // Only a Failure is held here; a RenderError passes on to the caller in either mode.
      draw();
    } catch (Failure& failure) {
      // Rethrown before the input is delivered, so DrawInOrder tells it and ends the run.
      if (oneDocument) throw;
      outcome.failure = std::move(failure);
    }
  }
  run.Deliver(path, outcome, nullptr);
}

std::optional<int> DrawInOrder(CommandRun& run, size_t count, const std::function<FileOutcome(size_t)>& work,
                               const std::function<void(size_t, FileOutcome&)>& deliver, Progress& progress,
                               const std::function<void()>& endDocument, const std::string& outputName) {
  try {
    RunInOrder(count, run.options().jobs, work, deliver, progress);
    // Inside the try so that a failure while finishing the document is told and gives a status
    // like one from an input.
    if (endDocument) endDocument();
  } catch (const Interrupted&) {
    return kExitInterrupted;
  } catch (const Failure& failure) {
    run.Tell(failure);  // the output is left as it was
    return kExitFailed;
  } catch (const render::RenderError& failure) {
    run.Tell(DrawingFailure(outputName, failure.what()));
    return kExitFailed;
  }
  progress.Finish();
  return std::nullopt;
}

int FinishDrawing(CommandRun& run, OutputFile* document, int pages, OutputSet& files,
                  const std::function<std::string(size_t)>& filesWhere, CommandFolder* folder) {
  // Returns ahead of CommitAll, so with nothing selected no output is put into place.
  if (run.NothingSelected()) return run.Finish(nullptr);
  if (document) {
    // Without a page the document is not written at all.
    if (pages == 0) return run.Finish(nullptr);
    run.summary().where = document->Where() + ", " + Counted(static_cast<size_t>(pages), "page", "pages");
    return run.Finish(document);
  }
  try {
    // An interrupt leaves before the folder is touched, so earlier outputs are not removed in
    // favour of ones just withdrawn.
    files.CommitAll(run);
  } catch (const Interrupted&) {
    return kExitInterrupted;
  }
  run.summary().bytesWritten = files.Bytes();
  if (files.Count() > 0) run.summary().where = filesWhere(files.Count());
  if (folder) {
    if (files.Count() > 0) folder->Keep();
    // Must follow the commit, as Paths lists only what was committed. It runs even when that list
    // is empty, while Keep needs at least one output.
    folder->RemoveEarlier(run, files.Paths());
  }
  return run.Finish(nullptr);
}

}  // namespace vigilon::cli
