#pragma once
// A printer that prints to a PDF: the printed stream is kept, and every time
// the printer is released the forms printed so far become one PDF, handed
// whole to the front end's delivery (which puts it in place of the target).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/printer_port.h"
#include "render/form_pdf.h"

namespace vigilon::render {

// A printer target that names a PDF: it ends in ".pdf", in any case.
bool IsPdfTarget(const std::string& target);

// A PDF cannot be appended to: a PDF target that exists already is refused
// unless replacing it was asked for. The reason, or nothing.
std::optional<std::string> ExistingPdfTarget(const std::string& target, bool replace);

class PdfPrinterPort : public PrinterPort {
 public:
  using Delivery = std::function<void(const std::string& pdf)>;
  PdfPrinterPort(std::string title, Paper paper, Delivery deliver)
      : title_(std::move(title)), paper_(paper), deliver_(std::move(deliver)) {}

  size_t Write(const char* data, size_t size) override;
  // Makes and delivers the PDF when something was printed since the last
  // delivery. A failure is the printer's write failure (error 25), with the
  // reason kept in LastFailure; the stream is kept for the next try.
  void Release() override;

  // The title is asked for when the PDF is made (the name of the data file
  // being printed is known only then); without a source it stays as given.
  void SetTitleSource(std::function<std::string()> source) { titleSource_ = std::move(source); }

  bool Delivered() const { return delivered_; }
  // A note for the user when the forms are drawn with a face other than
  // DejaVu Sans Mono, else "".
  std::string FontNote() const;
  const std::string& LastFailure() const { return lastFailure_; }
  int Pages() const { return pages_; }

 private:
  std::string title_;
  Paper paper_;
  Delivery deliver_;
  std::function<std::string()> titleSource_;
  std::string printed_;
  bool pending_ = false;
  bool delivered_ = false;
  int pages_ = 0;
  std::string lastFailure_;
};

// The PDF printer for a target that names a PDF, or null for any other
// target. Throws RenderError when no font will draw the PC set.
std::unique_ptr<PdfPrinterPort> PdfPrinterFor(const std::string& target, std::string title,
                                              PdfPrinterPort::Delivery deliver);

}  // namespace vigilon::render
