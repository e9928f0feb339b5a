#pragma once
// The printer on the host: a file or device, opened for appending at the
// first output and written as the text comes; or a command ("|lp") that
// receives whole print jobs, as a spooler does, one run of the command per
// job. Neither blocks for ever: after a timeout with nothing taken the
// output fails as a printer that does not answer (24).
//
// A printer file that is a regular file keeps whole lines: whenever it is
// closed (released, abandoned, destroyed) it is cut back to the end of its
// last whole line, and when released it is synced to the disk. Every failure
// is kept in the operating system's words (or the command's) for what is
// told after the end; the screen shows only the printer's own message.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/files/file_system.h"
#include "engine/files/printer_port.h"

namespace vigilon {

class PosixPrinterPort : public PrinterPort {
 public:
  static constexpr int kDefaultTimeoutMs = 30000;

  explicit PosixPrinterPort(std::string target, int timeoutMs = kDefaultTimeoutMs)
      : target_(std::move(target)), timeoutMs_(timeoutMs) {}
  ~PosixPrinterPort() override;

  size_t Write(const char* data, size_t size) override;
  // Sends a command's output that stands outside any job; a file is cut back
  // to its last whole line, synced (a failure is the printer's, 25) and closed.
  void Release() override;
  void BeginJob() override;
  void EndJob() override;
  // The end of the printer without printing more: a command's unfinished
  // job counts as never printed, a file is cut back to its last whole line
  // and closed. Nothing happens when the printer is already released.
  void Abandon();

  // Runs before every printer output that may block, so that the screen is
  // drawn first.
  void BeforeOutput(std::function<void()> hook) { beforeOutput_ = std::move(hook); }

  // Why the target cannot work at all (a plain command whose program does
  // not exist, a folder that does not exist), else nothing.
  std::optional<std::string> CheckTarget() const;
  bool IsCommand() const { return !target_.empty() && target_[0] == '|'; }
  const std::string& Target() const { return target_; }
  // The file the target names when it exists now (links followed); none for
  // a command.
  std::optional<FileIdentity> TargetIdentity() const;

  // The file that printed output went to, or "" when none did or the
  // printer is a command.
  std::string OutputFile() const;
  // What standard error says at the end: the last failure in the operating
  // system's words, or the command's last failed run with the last lines of
  // its errors; the jobs printed and those never printed.
  std::vector<std::string> Report() const;
  // Every print job was printed, and a printer file reached the disk.
  bool AllPrinted() const { return unprintedJobs_ == 0 && job_.empty() && !inJob_ && !syncFailed_; }
  // A printer file's sync failed: what came after the last good one is gone.
  bool SyncFailed() const { return syncFailed_; }
  // Print jobs printed whole: a command's run took it all and exited 0, or
  // the file or device took every byte of it.
  int JobsPrinted() const { return printedJobs_; }
  // A command's printed jobs' bytes; the bytes a file keeps or a device took.
  std::uint64_t BytesPrinted() const { return IsCommand() ? printedBytes_ : delivered_; }
  // The last failure in plain words ("No space left on device", "exit
  // status 1"), or "".
  const std::string& LastFailure() const { return lastFailure_; }

 private:
  std::string Command() const { return target_.substr(1); }
  void Open();
  // A regular file back to the end of its last whole line.
  void CutBack();
  // Closes the file or device, a regular file cut back first.
  void CloseStream();
  [[noreturn]] void Fail(int code, int osError, std::string cause);
  void SendJob();

  std::string target_;
  int timeoutMs_;
  std::function<void()> beforeOutput_;
  int fd_ = -1;
  std::uint64_t delivered_ = 0;  // bytes a file or device took and keeps

  // A regular file: where this run's bytes end and where its last whole line
  // ends, as offsets in the file.
  bool regular_ = false;
  std::uint64_t fileEnd_ = 0;
  std::uint64_t lastLineEnd_ = 0;
  bool cutBack_ = false;
  bool syncFailed_ = false;
  // A regular file at its last sync (or its opening): where it ended, the
  // bytes and the jobs it had then.
  struct Synced {
    std::uint64_t fileEnd;
    std::uint64_t delivered;
    int jobs;
  };
  std::optional<Synced> synced_;

  // A command printer's print job, kept until a run of the command has
  // printed it.
  std::string job_;
  bool inJob_ = false;
  int printedJobs_ = 0;
  int unprintedJobs_ = 0;
  std::uint64_t printedBytes_ = 0;
  std::string lastFailure_;  // the last failure, in plain words
  std::string failureTail_;  // a command's: the end of its standard error
  bool failureTailCut_ = false;
};

}  // namespace vigilon
