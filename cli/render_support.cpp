/*
 * Carries a drawing command from its font check to its exit status. DrawInOrder runs the work and
 * turns exceptions into a status; when it gives none, FinishDrawing commits either the one
 * document or the files gathered in an OutputSet. Lower-level errors are turned into a Failure
 * that names the file, so that CommandRun can tell them.
 */
#include "cli/render_support.h"

#include <unistd.h>

#include "host/drive_map.h"
#include "host/posix_file_system.h"
#include "render/pc_font.h"
#include "render/render_error.h"

namespace vigilon::cli {

bool CheckFont(CommandRun& run) {
  try {
    const render::PcFont& font = render::PcFont::Get();
    if (!font.Note().empty() && !run.options().quiet) {
      // The note is only advice: when standard error cannot be written, the error is dropped and
      // the command goes on.
      try {
        WriteAll(STDERR_FILENO, "vigilon-support: " + font.Note() + "\n");
      } catch (const BasicError&) {
      }
    }
    return true;
  } catch (const render::RenderError& missing) {
    run.Tell(missing.what());
    return false;
  }
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DocumentTitle(const std::vector<std::string>& paths) {
  std::string title;
  for (const auto& path : paths) title += (title.empty() ? "" : ", ") + BaseName(path);
  return title;
}

std::string Counted(size_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string ReadWholeFile(const std::string& path) {
  static const DriveMap noDrives;
  PosixFileSystem files(noDrives);
  std::string bytes;
  try {
    FileHandle file = files.OpenForReading(path);
    try {
      char buffer[65536];
      for (size_t got; (got = files.Read(file, buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
    } catch (...) {
      // The handle is closed before the error goes on to the outer handler, which gives a
      // BasicError the file's name. The normal Close below is inside the outer try too, so its
      // failure is named the same way.
      files.Close(file);
      throw;
    }
    files.Close(file);
  } catch (const BasicError& error) {
    Failure failure;
    failure.error = error;
    failure.file = path;
    throw failure;
  }
  return bytes;
}

Failure DrawingFailure(const std::string& file, const std::string& reason) {
  Failure failure;
  failure.file = file;
  failure.reason = reason;
  return failure;
}

std::unique_ptr<OutputFile> NewOutputFile(const std::string& path) {
  try {
    return std::make_unique<OutputFile>(path, OutputFile::Mode::New);
  } catch (Failure& failure) {
    // The output file's own advice (--append) is not for a drawing.
    if (failure.reason.rfind("the file exists", 0) == 0) failure.reason = "the file exists (remove it or name another)";
    // The failure was caught by reference, so this passes on the same object with its changed
    // reason.
    throw;
  }
}

void OutputSet::Add(const std::string& path, const std::string& bytes) {
  auto file = NewOutputFile(path);
  file->Write(bytes);
  // Reached only when the write succeeded; a file that throws earlier is neither counted nor kept
  // in the set.
  bytes_ += file->BytesWritten();
  files_.push_back(std::move(file));
}

void OutputSet::CommitAll(CommandRun& run) {
  for (auto& file : files_) {
    try {
      file->Commit();
    } catch (const Failure& failure) {
      // Add counted these bytes before the commit, so they are taken back and Bytes gives the
      // committed files' total.
      bytes_ -= file->BytesWritten();
      run.Tell(failure);
    }
  }
}

std::optional<int> DrawInOrder(CommandRun& run, size_t count, const std::function<FileOutcome(size_t)>& work,
                               const std::function<void(size_t, FileOutcome&)>& deliver, Progress& progress,
                               const std::function<void()>& endDocument, const std::string& outputName) {
  try {
    RunInOrder(count, run.options().jobs, work, deliver, progress);
    // Inside the try, so that a failure while ending the document gives an exit status just as one
    // in the files does.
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

int FinishDrawing(CommandRun& run, OutputFile* document, int pages, OutputSet& files, const std::string& filesWhere) {
  // A document takes precedence: when one is given, the set of files is neither committed nor
  // counted.
  if (document) {
    // Without a page the document is not written at all.
    if (pages == 0) return run.Finish(nullptr);
    run.summary().where = document->Where() + ", " + Counted(static_cast<size_t>(pages), "page", "pages");
    return run.Finish(document);
  }
  files.CommitAll(run);
  // Read after CommitAll, which lowers the total for files that failed.
  run.summary().bytesWritten = files.Bytes();
  run.summary().where = filesWhere;
  return run.Finish(nullptr);
}

}  // namespace vigilon::cli
