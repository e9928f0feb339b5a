#pragma once
// The printer on the host: a file or device, opened for appending at the
// first output and written as the text comes; or a command ("|lp") that
// receives whole print jobs, as a spooler does, one run of the command per
// job. Neither blocks for ever: after a timeout with nothing taken the
// output fails as a printer that does not answer (24).

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/printer_port.h"

namespace vigilon {

class PosixPrinterPort : public PrinterPort {
 public:
  static constexpr int kDefaultTimeoutMs = 30000;

  explicit PosixPrinterPort(std::string target, int timeoutMs = kDefaultTimeoutMs)
      : target_(std::move(target)), timeoutMs_(timeoutMs) {}
  ~PosixPrinterPort() override;

  size_t Write(const char* data, size_t size) override;
  void Release() override;
  void BeginJob() override;
  void EndJob() override;

  // Runs before every printer output that may block, so that the screen is
  // drawn first.
  void BeforeOutput(std::function<void()> hook) { beforeOutput_ = std::move(hook); }

  // Why the target cannot work at all (a command that does not exist, a
  // folder that does not exist), else nothing.
  std::optional<std::string> CheckTarget() const;

  // The file that printed output went to, or "" when none did or the
  // printer is a command.
  std::string OutputFile() const;
  // What standard error says at the end: jobs never printed, and the last
  // failed run of the command with the last lines of its errors.
  std::vector<std::string> Report() const;
  // Every print job was printed.
  bool AllPrinted() const { return unprintedJobs_ == 0 && job_.empty(); }

 private:
  bool IsCommand() const { return !target_.empty() && target_[0] == '|'; }
  std::string Command() const { return target_.substr(1); }
  void Open();
  void CloseStream();
  void SendJob();

  std::string target_;
  int timeoutMs_;
  std::function<void()> beforeOutput_;
  int fd_ = -1;
  std::uint64_t delivered_ = 0;  // bytes a file or device took

  // A command printer's print job, kept until a run of the command has
  // printed it.
  std::string job_;
  bool inJob_ = false;
  int printedJobs_ = 0;
  int unprintedJobs_ = 0;
  std::string lastFailure_;   // how the last failed run ended
  std::string failureTail_;   // the end of its standard error
};

}  // namespace vigilon
