#pragma once
// The printer as a text destination: 80 columns, the printer wrap rule,
// lines ending in CR LF, each line handed to the port as it ends.

#include <cstdint>

#include "engine/files/output_buffer.h"
#include "engine/files/printer_port.h"
#include "engine/text/text_destination.h"

namespace vigilon {

class Printer : public TextDestination {
 public:
  explicit Printer(PrinterPort& port) : TextDestination(80), port_(port) {}

  int LinePosition() const override { return linePosition_; }
  // Sends what is waiting and closes the printer until its next output.
  void Release();
  // A print job's bounds (see PrinterPort). EndJob is a guarded step of its
  // own: when it fails, running it again sends the job again.
  void BeginJob() { port_.BeginJob(); }
  void EndJob();

  struct Mark {
    std::uint64_t offset;
    int linePosition;
  };
  // Bytes the port has taken.
  std::uint64_t Delivered() const { return buffer_.Delivered(); }
  Mark GetMark() const { return Mark{buffer_.Mark(), linePosition_}; }
  void Rollback(const Mark& mark);

 protected:
  void PutChar(unsigned char c) override;
  void PutLineEnd() override;

 private:
  void Flush();

  PrinterPort& port_;
  OutputBuffer buffer_{4096};
  int linePosition_ = 0;  // kept for the whole run
};

}  // namespace vigilon
