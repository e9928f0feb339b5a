#pragma once
// Destinations held in memory, for output formatted now and written later
// (a command formats each data file into its own buffer, in parallel, and
// joins them in order).

#include <string>

#include "engine/files/printer_port.h"
#include "engine/text/text_destination.h"

namespace vigilon {

// A text file's bytes: unlimited width, lines ending in CR LF, exactly what
// a file opened for appending receives.
class TextBuffer final : public TextDestination {
 public:
  TextBuffer() : TextDestination(0) {}
  int LinePosition() const override { return linePosition_; }
  std::string& Bytes() { return bytes_; }

 protected:
  void PutChar(unsigned char c) override {
    bytes_ += static_cast<char>(c);
    ++linePosition_;
  }
  void PutText(std::string_view text) override {
    bytes_ += text;
    linePosition_ += static_cast<int>(text.size());
  }
  void PutLineEnd() override {
    bytes_ += "\r\n";
    linePosition_ = 0;
  }
  char* Room(size_t size) override {
    roomAt_ = bytes_.size();
    bytes_.resize(roomAt_ + size);
    return bytes_.data() + roomAt_;
  }
  void Took(size_t size) override {
    bytes_.resize(roomAt_ + size);
    linePosition_ += static_cast<int>(size);
  }

 private:
  std::string bytes_;
  size_t roomAt_ = 0;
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
