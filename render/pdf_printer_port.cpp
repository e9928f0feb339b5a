/*
 * Gathers the printed bytes and makes a PDF of them at each Release. Write fills a string and
 * moves to a temporary file once that would grow too long; Release feeds whichever holds the
 * stream to FormPdf, whose output goes to a destination published last. The stream is not emptied
 * by a delivery, so a later PDF holds the earlier forms too.
 */
#include "render/pdf_printer_port.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cctype>
#include <exception>

#include "engine/error_codes/basic_error.h"
#include "render/pc_font.h"

namespace vigilon::render {

bool IsPdfTarget(const std::string& target) {
  // The length test keeps the substr below from starting before the text. A leading '|' rules a
  // target out even when it ends in ".pdf".
  if (target.size() < 4 || (!target.empty() && target[0] == '|')) return false;
  std::string end = target.substr(target.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
  return end == ".pdf";
}

std::optional<std::string> ExistingPdfTarget(const std::string& target, bool replace) {
  // A folder of the name is no PDF to lose (and cannot take one's place).
  struct stat info {};
  // lstat does not follow links, so a link counts as existing even when it points nowhere.
  if (replace || !IsPdfTarget(target) || lstat(target.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
    return std::nullopt;
  return "the printer file '" + target + "' exists, and a PDF cannot be appended to";
}

std::unique_ptr<PdfPrinterPort> PdfPrinterFor(const std::string& target, std::string title, const PaperChoice& paper,
                                              double marginInches, PdfPrinterPort::OpenDestination open) {
  if (!IsPdfTarget(target)) return nullptr;
  const PageLayout layout(PaperOf(paper), marginInches);
  PcFont::Get();  // a missing font is told before anything is printed
  return std::make_unique<PdfPrinterPort>(std::move(title), layout, std::move(open));
}

std::string PdfPrinterPort::FontNote() const { return PcFont::Get().Note(); }

PdfPrinterPort::~PdfPrinterPort() {
  if (spill_) std::fclose(spill_);
}

namespace {

[[noreturn]] void SpillFailed(const char* what) {
  // Saved first, because building the message may change errno.
  const int error = errno;
  throw BasicError{error == ENOSPC || error == EFBIG ? ErrorCode::DiskFull : ErrorCode::DeviceFault,
                   std::string("the printed forms ") + what + " the temporary folder: " + std::strerror(error), error};
}

}  // namespace

size_t PdfPrinterPort::Write(const char* data, size_t size) {
  // The limit is 4,194,304 bytes: with 4,194,000 held, 304 more stay in memory and 305 move
  // everything to the file.
  if (!spill_ && printed_.size() + size > kKeptInMemory) {
    // An unnamed temporary file: it is gone however the program ends.
    errno = 0;
    if (!(spill_ = std::tmpfile())) SpillFailed("cannot wait in");
    // What was held goes in first, so the stream keeps its order.
    if (std::fwrite(printed_.data(), 1, printed_.size(), spill_) != printed_.size()) SpillFailed("cannot wait in");
    printed_.clear();
    printed_.shrink_to_fit();
  }
  if (spill_) {
    // Release leaves the position where it stopped reading, and C requires a seek between reading
    // and writing one stream.
    if (std::fseek(spill_, 0, SEEK_END) != 0 || std::fwrite(data, 1, size, spill_) != size)
      SpillFailed("cannot wait in");
  } else {
    printed_.append(data, size);
  }
  pending_ = true;
  return size;
}

void PdfPrinterPort::Release() {
  if (!pending_) return;
  try {
    // An empty answer keeps the title in use; another one replaces it for later PDFs as well.
    if (titleSource_) {
      std::string title = titleSource_();
      if (!title.empty()) title_ = std::move(title);
    }
    std::unique_ptr<PdfDestination> destination = open_();
    {
      // The inner block ends FormPdf, which writes into the destination, before Publish is called.
      FormPdf made(layout_, title_, [&](const char* data, size_t size) {
        if (check_) check_();
        destination->Write(std::string_view(data, size));
      });
      // The stream a piece at a time, from its start.
      if (spill_) {
        std::string piece(64 * 1024, '\0');
        if (std::fflush(spill_) != 0 || std::fseek(spill_, 0, SEEK_SET) != 0) SpillFailed("cannot wait in");
        for (size_t got; (got = std::fread(piece.data(), 1, piece.size(), spill_)) > 0;) {
          if (check_) check_();
          made.Add(std::string_view(piece.data(), got));
        }
        if (std::ferror(spill_)) SpillFailed("cannot be read back from");
      } else {
        made.Add(printed_);
      }
      made.Finish();
      pages_ = made.Pages();
    }
    destination->Publish();
  } catch (const BasicError& failure) {
    // A throw skips the lines after the handlers, so `pending_` stays set and the next Release
    // makes the whole PDF again.
    lastFailure_ = failure.message.empty() ? "writing the PDF failed (error " + std::to_string(failure.code) + ")"
                                           : failure.message;
    throw BasicError{ErrorCode::DeviceFault, lastFailure_};
  } catch (const std::exception& failure) {
    lastFailure_ = failure.what();
    throw BasicError{ErrorCode::DeviceFault, lastFailure_};
  }
  pending_ = false;
  delivered_ = true;
  lastFailure_.clear();
}

}  // namespace vigilon::render
