#pragma once
// The printer as a character stream. Failures throw BasicError with the
// printer codes (68 no such device, 25 a write that fails, 24 the rest).

#include <cstddef>
#include <string>

namespace vigilon {

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Opens the printer at its first output; writes some of the bytes (at least
  // one) and returns how many.
  virtual size_t Write(const char* data, size_t size) = 0;
  // Closes the printer until the next output.
  virtual void Release() = 0;
  // A print job begins: the output up to EndJob belongs together (a
  // session's report, the sequence section). A port that spools collects it.
  virtual void BeginJob() {}
  // The job is complete: a port that spools prints it now, and fails with a
  // printer code until it has; calling EndJob again sends the whole job again.
  virtual void EndJob() {}
};

}  // namespace vigilon
