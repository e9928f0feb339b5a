#pragma once
// A printer that prints to a PDF: the printed stream is kept (beyond a few
// megabytes in an unnamed temporary file, not in memory), and every time the printer is released
// the forms printed so far become one PDF, written as it is made into a
// destination that puts it in place of the target only once it is whole.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/error_codes/basic_error.h"

#include "engine/files/printer_port.h"
#include "render/form_pdf.h"

namespace vigilon::render {

// A printer target that names a PDF: it ends in ".pdf", in any case.
bool IsPdfTarget(const std::string& target);

// A PDF cannot be appended to: a PDF target that exists already is refused
// unless replacing it was asked for. The reason, or nothing.
std::optional<std::string> ExistingPdfTarget(const std::string& target, bool replace);

// Where a PDF goes while it is made; nothing is under the target's name
// before Publish, and a destination dropped unpublished leaves nothing.
class PdfDestination {
 public:
  virtual ~PdfDestination() = default;
  // Both throw BasicError, with a message that names the file.
  virtual void Write(std::string_view bytes) = 0;
  virtual void Publish() = 0;
};

// A destination on a file type of the host's (Write, Publish, Path, its
// Mode::New and Mode::Replace, and the Existing it throws): the PDF replaces
// what the target held only when `replace` says so; otherwise a file that
// another program put under the name during the run is left alone and the
// PDF is not written.
template <typename File>
class FileDestination : public PdfDestination {
 public:
  FileDestination(const std::string& path, bool replace)
      : path_(path), file_(Named([&] { return File(path, replace ? File::Mode::Replace : File::Mode::New); })) {}
  void Write(std::string_view bytes) override {
    Named([&] { file_.Write(bytes); });
  }
  void Publish() override {
    Named([&] { file_.Publish(); });
  }

 private:
  // A failure of the file, its message naming it.
  template <typename Step>
  auto Named(Step step) -> decltype(step()) {
    try {
      return step();
    } catch (BasicError& error) {
      if (error.message.empty() && error.osError != 0) error.message = Path() + ": " + std::strerror(error.osError);
      throw;
    } catch (const typename File::Existing&) {
      throw BasicError{ErrorCode::PathFileAccessError,
                       Path() + ": another program made a file of this name during the run", EEXIST};
    }
  }
  std::string Path() const { return path_; }
  std::string path_;
  File file_;
};

class PdfPrinterPort : public PrinterPort {
 public:
  using OpenDestination = std::function<std::unique_ptr<PdfDestination>()>;
  PdfPrinterPort(std::string title, const PageLayout& layout, OpenDestination open)
      : title_(std::move(title)), layout_(layout), open_(std::move(open)) {}
  ~PdfPrinterPort() override;

  size_t Write(const char* data, size_t size) override;
  // Makes and delivers the PDF when something was printed since the last
  // delivery. A failure is the printer's write failure (error 25), with the
  // reason kept in LastFailure; the stream is kept for the next try.
  void Release() override;

  // The title (UTF-8) is asked for when the PDF is made (the name of the
  // data file being printed is known only then); without a source, or when
  // it gives none, it stays as given.
  void SetTitleSource(std::function<std::string()> source) { titleSource_ = std::move(source); }
  // Runs while the PDF is made (every piece of the stream, every page):
  // throws to stop it, as an interrupt does.
  void SetCheck(std::function<void()> check) { check_ = std::move(check); }

  bool Delivered() const { return delivered_; }
  // A note for the user when the forms are drawn with a face other than
  // DejaVu Sans Mono, else "".
  std::string FontNote() const;
  const std::string& LastFailure() const { return lastFailure_; }
  int Pages() const { return pages_; }

 private:
  std::string title_;
  PageLayout layout_;
  OpenDestination open_;
  std::function<std::string()> titleSource_;
  std::function<void()> check_;
  static constexpr size_t kKeptInMemory = 4 << 20;
  std::string printed_;         // the stream so far, while it is short
  std::FILE* spill_ = nullptr;  // the stream so far, once it is not
  bool pending_ = false;
  bool delivered_ = false;
  int pages_ = 0;
  std::string lastFailure_;
};

// The PDF printer for a target that names a PDF, titled `title` (UTF-8: a
// name as DrawnName gives it) until a title source says otherwise, its
// pages of the paper chosen with a margin of `marginInches`, or null for any
// other target (the paper is then not looked at). Throws BadPaper for a
// paper it cannot make, RenderError when no font will draw the PC set.
std::unique_ptr<PdfPrinterPort> PdfPrinterFor(const std::string& target, std::string title, const PaperChoice& paper,
                                              double marginInches, PdfPrinterPort::OpenDestination open);

}  // namespace vigilon::render
