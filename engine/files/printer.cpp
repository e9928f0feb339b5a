/*
 * Printed bytes gather in the buffer and go to the port at each line end, release or end of job.
 */
#include "engine/files/printer.h"

namespace vigilon {

void Printer::Flush() {
  buffer_.Flush([this](const char* data, size_t size) { return port_.Write(data, size); });
}

void Printer::PutChar(unsigned char c) {
  char byte = static_cast<char>(c);
  buffer_.Append(std::string_view(&byte, 1));
  ++linePosition_;
  // Codes below 32 advance the position but do not wrap the line.
  if (c >= 32 && linePosition_ >= Width()) PutLineEnd();
}

void Printer::PutLineEnd() {
  buffer_.Append("\r\n");
  linePosition_ = 0;
  Flush();
}

void Printer::Release() {
  if (!buffer_.Empty()) Flush();
  port_.Release();
}

void Printer::EndJob() {
  if (!buffer_.Empty()) Flush();
  port_.EndJob();
}

void Printer::Rollback(const Mark& mark) {
  buffer_.Rollback(mark.offset);
  // Repeated text must wrap at the same columns, as held bytes are skipped by offset, uncompared.
  linePosition_ = mark.linePosition;
}

}  // namespace vigilon
