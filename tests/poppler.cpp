/*
 * Turns PDFs, PNGs and printer files into lines of text or pixels that tests can compare. The PDF
 * functions build shell commands for the poppler tools; the text ones read their output through
 * Capture, while PdfPage goes through a PNG file beside the PDF. PdfText and ReportForms trim
 * blanks in the same way, so a printed page and a report form can be compared directly.
 */
#include "tests/poppler.h"

#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vigilon::testing {

std::string Capture(const std::string& command, int* status) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buffer[65536];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  // pclose waits for the command and gives its wait status; -1 stands for an end other than a
  // normal exit. A failing command does not throw.
  int raw = pclose(pipe);
  if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

std::map<std::string, std::string> PdfInfo(const std::string& pdfPath) {
  std::map<std::string, std::string> fields;
  std::istringstream in(Capture("pdfinfo '" + pdfPath + "' 2>&1"));
  for (std::string line; std::getline(in, line);) {
    // Only the first colon separates, so a value such as a time of day keeps its own colons.
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    size_t value = line.find_first_not_of(' ', colon + 1);
    fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return fields;
}

std::vector<std::vector<std::string>> PdfText(const std::string& pdfPath, double x, double y, double width,
                                              double height, double pitch) {
  char crop[160];
  // pdftotext takes whole numbers for the area: the corner is cut down and the size rounded up, so
  // a width of 475.2 becomes 476.
  std::snprintf(crop, sizeof crop, "-fixed %.6f -x %d -y %d -W %d -H %d", pitch, static_cast<int>(x),
                static_cast<int>(y), static_cast<int>(width + 0.999), static_cast<int>(height + 0.999));
  std::string text = Capture("pdftotext -layout " + std::string(crop) + " '" + pdfPath + "' -");
  std::vector<std::vector<std::string>> pages(1);
  std::string line;
  auto endLine = [&] {
    // On a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, which erases
    // the whole line.
    line.erase(line.find_last_not_of(' ') + 1);
    pages.back().push_back(line);
    line.clear();
  };
  for (char c : text) {
    if (c == '\n') {
      endLine();
    } else if (c == '\f') {
      if (!line.empty()) endLine();
      pages.emplace_back();
    } else {
      line += c;
    }
  }
  if (!line.empty()) endLine();
  // Every form feed opens a new page, so the one after the last page leaves an empty entry. Only
  // that entry is dropped: an empty page before it still counts. Empty output gives no pages at
  // all.
  if (pages.back().empty()) pages.pop_back();  // after the last form feed
  for (auto& page : pages)
    while (!page.empty() && page.back().empty()) page.pop_back();
  return pages;
}

Image PdfPage(const std::string& pdfPath, int page, int dpi) {
  std::string out = pdfPath + ".page";
  std::string command = "pdftoppm -png -singlefile -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                        std::to_string(page) + " '" + pdfPath + "' '" + out + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("pdftoppm failed");
  return Image(cairo_image_surface_create_from_png((out + ".png").c_str()));
}

namespace {
struct PngSource {
  const std::string& bytes;
  size_t at = 0;
};
cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* source = static_cast<PngSource*>(closure);
  // Cairo needs exactly `length` bytes, so a PNG cut short is reported as a read error.
  if (source->at + length > source->bytes.size()) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(source->bytes.data() + source->at, length, data);
  source->at += length;
  return CAIRO_STATUS_SUCCESS;
}
}  // namespace

Image PngImage(const std::string& png) {
  PngSource source{png};
  return Image(cairo_image_surface_create_from_png_stream(ReadPng, &source));
}

Pixel At(cairo_surface_t* image, int x, int y) {
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  // Cairo keeps a 32-bit pixel as one number in the machine's byte order, with red in bits 16 to
  // 23, so it is read whole and then shifted.
  std::uint32_t value;
  std::copy_n(data + y * stride + x * 4, 4, reinterpret_cast<unsigned char*>(&value));
  return Pixel{static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
               static_cast<int>(value & 0xFF)};
}

std::string Cp437ToUtf8(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP437");
  // Ample room for each input byte to become a multi-byte UTF-8 character; the unused rest is cut
  // off after the conversion.
  std::string out(bytes.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* to = out.data();
  size_t outLeft = out.size();
  iconv(cd, &in, &inLeft, &to, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

std::vector<std::vector<std::string>> ReportForms(const std::string& report) {
  std::vector<std::vector<std::string>> forms;
  size_t start = 0, count = 0;
  for (size_t end; (end = report.find("\r\n", start)) != std::string::npos; start = end + 2, ++count) {
    if (count % 66 == 0) forms.emplace_back();
    std::string line = Cp437ToUtf8(report.substr(start, end - start));
    line.erase(line.find_last_not_of(' ') + 1);
    forms.back().push_back(line);
  }
  for (auto& form : forms)
    while (!form.empty() && form.back().empty()) form.pop_back();
  return forms;
}

}  // namespace vigilon::testing
