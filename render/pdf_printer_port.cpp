#include "render/pdf_printer_port.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <exception>

#include "console/basic_error.h"
#include "render/pc_font.h"

namespace vigilon::render {

bool IsPdfTarget(const std::string& target) {
  if (target.size() < 4 || (!target.empty() && target[0] == '|')) return false;
  std::string end = target.substr(target.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
  return end == ".pdf";
}

std::optional<std::string> ExistingPdfTarget(const std::string& target, bool replace) {
  // A folder of the name is no PDF to lose (and cannot take one's place).
  struct stat info {};
  if (replace || !IsPdfTarget(target) || lstat(target.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
    return std::nullopt;
  return "the printer file '" + target + "' exists, and a PDF cannot be appended to";
}

std::unique_ptr<PdfPrinterPort> PdfPrinterFor(const std::string& target, std::string title,
                                              PdfPrinterPort::Delivery deliver) {
  if (!IsPdfTarget(target)) return nullptr;
  PcFont::Get();  // a missing font is told before anything is printed
  return std::make_unique<PdfPrinterPort>(std::move(title), Paper::Letter, std::move(deliver));
}

std::string PdfPrinterPort::FontNote() const { return PcFont::Get().Note(); }

size_t PdfPrinterPort::Write(const char* data, size_t size) {
  printed_.append(data, size);
  pending_ = true;
  return size;
}

void PdfPrinterPort::Release() {
  if (!pending_) return;
  try {
    std::string pdf;
    if (titleSource_) {
      std::string title = titleSource_();
      if (!title.empty()) title_ = std::move(title);
    }
    {
      FormPdf made(paper_, title_, [&pdf](const char* data, size_t size) { pdf.append(data, size); });
      made.Add(printed_);
      made.Finish();
      pages_ = made.Pages();
    }
    deliver_(pdf);
  } catch (const BasicError& failure) {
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
