#pragma once
// The printer on the host: a command fed through a pipe ("|lp"), or a file
// or device opened for appending at the first output.

#include <sys/types.h>

#include <string>

#include "console/printer_port.h"

namespace vigilon {

class PosixPrinterPort : public PrinterPort {
 public:
  explicit PosixPrinterPort(std::string target) : target_(std::move(target)) {}
  ~PosixPrinterPort() override;

  size_t Write(const char* data, size_t size) override;
  void Release() override;

  // The file that printed output went to, or "" when none did or the
  // printer is a command.
  std::string OutputFile() const;

 private:
  bool IsCommand() const { return !target_.empty() && target_[0] == '|'; }
  void Open();
  bool CloseStream();
  void CloseQuietly();

  std::string target_;
  int fd_ = -1;
  pid_t child_ = -1;
  bool used_ = false;
};

}  // namespace vigilon
