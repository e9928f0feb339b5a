#pragma once
// Destinations held in memory, for output formatted now and written later
// (a command formats each data file into its own buffer, in parallel, and
// joins them in order).

#include <string>

#include "console/printer_port.h"
#include "console/text_destination.h"

namespace vigilon {

// A text file's bytes: unlimited width, lines ending in CR LF, exactly what
// a file opened for appending receives.
class TextBuffer : public TextDestination {
 public:
  int LinePosition() const override { return linePosition_; }
  std::string& Bytes() { return bytes_; }

 protected:
  int Width() const override { return 0; }
  void PutChar(unsigned char c) override {
    bytes_ += static_cast<char>(c);
    ++linePosition_;
  }
  void PutLineEnd() override {
    bytes_ += "\r\n";
    linePosition_ = 0;
  }

 private:
  std::string bytes_;
  int linePosition_ = 0;
};

// A printer port that keeps every byte it is sent.
class BufferPrinterPort : public PrinterPort {
 public:
  size_t Write(const char* data, size_t size) override {
    bytes_.append(data, size);
    return size;
  }
  void Release() override {}
  std::string& Bytes() { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace vigilon
