#include "host/posix_printer_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "engine/console/console.h"
#include "engine/error_codes/basic_error.h"
#include "host/path_names.h"
#include "host/printer_command.h"
#include "host/published_file.h"
#include "host/signals.h"
#include "engine/text/counted.h"

namespace vigilon {

namespace {

constexpr int kOpenRetryMs = 100;  // how often a FIFO without a reader is tried again
constexpr size_t kErrorLinesShown = 10;

// The last lines of a command's standard error, without empty ones; when
// the kept text was cut at its start, its first line is only a part of one.
std::vector<std::string> LastLines(const std::string& text, bool cut, size_t count) {
  std::vector<std::string> lines;
  size_t from = 0;
  if (cut) {
    size_t first = text.find('\n');
    from = first == std::string::npos ? text.size() : first + 1;
  }
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    from = end + 1;
  }
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
  return lines;
}

std::string Seconds(int timeoutMs) {
  return timeoutMs % 1000 == 0 ? std::to_string(timeoutMs / 1000) + " s" : std::to_string(timeoutMs) + " ms";
}

}  // namespace

PosixPrinterPort::~PosixPrinterPort() { CloseStream(); }

void PosixPrinterPort::Fail(int code, int osError, std::string cause) {
  lastFailure_ = std::move(cause);
  failureTail_.clear();
  failureTailCut_ = false;
  throw BasicError{code, "", osError};
}

void PosixPrinterPort::Open() {
  // A FIFO whose reader has gone must show as a failed write, not end us.
  signal(SIGPIPE, SIG_IGN);
  struct stat info {};
  const bool fifo = stat(target_.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
  Deadline deadline(timeoutMs_);
  for (;;) {
    // Non-blocking, so that neither opening nor writing can hang: a FIFO
    // nobody reads, a device that does not answer.
    fd_ = open(target_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ >= 0) break;
    const int error = errno;
    if (error == EINTR) continue;
    if (fifo && error == ENXIO) {
      // Nobody reads the FIFO yet: try again until the timeout.
      if (deadline.Passed()) Fail(ErrorCode::DeviceTimeout, 0, "nobody read it for " + Seconds(timeoutMs_));
      if (WaitFor(nullptr, 0, std::min(deadline.Left(), kOpenRetryMs), false) == WaitResult::Signalled &&
          ServiceSignals())
        deadline.Renew();
      continue;
    }
    // A failure at once is the printer's fault in the system's words, and
    // the operating system's reason is kept.
    const bool noDevice = error == ENOENT || error == ENOTDIR || error == ENXIO || error == ENODEV;
    Fail(noDevice ? ErrorCode::DeviceUnavailable : ErrorCode::DeviceFault, error, std::strerror(error));
  }
  regular_ = fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
  fileEnd_ = lastLineEnd_ = regular_ ? static_cast<std::uint64_t>(info.st_size) : 0;
  if (!synced_) synced_ = Synced{fileEnd_, delivered_, printedJobs_};
}

size_t PosixPrinterPort::Write(const char* data, size_t size) {
  if (IsCommand()) {
    // Collected: the command receives the job whole when it is complete.
    job_.append(data, size);
    return size;
  }
  if (beforeOutput_) beforeOutput_();
  if (fd_ < 0) Open();
  Deadline deadline(timeoutMs_);
  for (;;) {
    ssize_t put = write(fd_, data, size);
    if (put > 0) {
      const auto taken = static_cast<size_t>(put);
      if (const void* end = memrchr(data, '\n', taken))
        lastLineEnd_ = fileEnd_ + static_cast<std::uint64_t>(static_cast<const char*>(end) - data) + 1;
      fileEnd_ += taken;
      delivered_ += taken;
      return taken;
    }
    const int error = put < 0 ? errno : EIO;
    if (error == EAGAIN || error == EINTR) {
      pollfd entry{fd_, POLLOUT, 0};
      WaitResult result = WaitFor(&entry, 1, deadline.Left(), false);
      if (result == WaitResult::Signalled) {
        if (ServiceSignals()) deadline.Renew();  // time stopped does not count
        continue;
      }
      if (result == WaitResult::Ready && !deadline.Passed()) continue;
      // Nothing taken for the whole timeout: opened afresh at the next try.
      CloseStream();
      Fail(ErrorCode::DeviceTimeout, 0, "nothing taken for " + Seconds(timeoutMs_));
    }
    // A reader that went away, or a device that refuses: opened afresh at
    // the next try. A regular file stays open, so that the next try goes on
    // from the byte the disk last took (a full disk, a file-size limit).
    if (!regular_) CloseStream();
    Fail(ErrorCode::DeviceFault, error, std::strerror(error));
  }
}

void PosixPrinterPort::CutBack() {
  if (fd_ < 0 || !regular_ || fileEnd_ <= lastLineEnd_) return;
  if (ftruncate(fd_, static_cast<off_t>(lastLineEnd_)) != 0) return;
  delivered_ -= fileEnd_ - lastLineEnd_;
  fileEnd_ = lastLineEnd_;
  cutBack_ = true;
}

void PosixPrinterPort::CloseStream() {
  if (fd_ < 0) return;
  CutBack();
  close(fd_);
  fd_ = -1;
}

void PosixPrinterPort::BeginJob() { inJob_ = true; }

void PosixPrinterPort::EndJob() {
  if (!inJob_) return;
  if (IsCommand()) {
    SendJob();
  } else {
    ++printedJobs_;  // the file or device took every byte of it
  }
  inJob_ = false;
}

// One run of the command with the whole job; the job is kept until a run
// has printed it, so that a repeated step sends it again whole.
void PosixPrinterPort::SendJob() {
  if (job_.empty()) return;
  if (beforeOutput_) beforeOutput_();
  PrinterCommandRun run;
  try {
    run = RunPrintCommand(Command(), job_, timeoutMs_);
  } catch (const Interrupted&) {
    lastFailure_ = "ended when the program was interrupted";
    failureTail_.clear();
    failureTailCut_ = false;
    throw;
  }
  if (run.printed) {
    ++printedJobs_;
    printedBytes_ += job_.size();
    job_.clear();
    return;
  }
  lastFailure_ = run.outcome;
  failureTail_ = run.errorTail;
  failureTailCut_ = run.tailCut;
  throw BasicError{run.timedOut ? ErrorCode::DeviceTimeout : ErrorCode::DeviceFault};
}

void PosixPrinterPort::Release() {
  if (!IsCommand()) {
    if (inJob_) ++unprintedJobs_;
    inJob_ = false;
    if (fd_ >= 0 && regular_) {
      // On the disk, or the job failed: a printer file is the job's output.
      CutBack();
      if (fsync(fd_) != 0) {
        const int error = errno;
        syncFailed_ = true;
        // The disk may have kept none of what came after the last sync: the
        // file goes back to it, so that later appends follow whole jobs,
        // and those jobs count as never printed.
        if (synced_ && ftruncate(fd_, static_cast<off_t>(synced_->fileEnd)) == 0) {
          fsync(fd_);
          fileEnd_ = lastLineEnd_ = synced_->fileEnd;
          unprintedJobs_ += printedJobs_ - synced_->jobs;
          printedJobs_ = synced_->jobs;
          delivered_ = synced_->delivered;
        }
        CloseStream();
        Fail(ErrorCode::DeviceFault, error, std::string("syncing it failed: ") + std::strerror(error));
      }
      synced_ = Synced{fileEnd_, delivered_, printedJobs_};
    }
    CloseStream();
    return;
  }
  if (inJob_) {
    Abandon();
    return;
  }
  SendJob();  // output outside any job is a job of its own
}

void PosixPrinterPort::Abandon() {
  if (inJob_ && (!IsCommand() || !job_.empty())) ++unprintedJobs_;
  inJob_ = false;
  // A job the program left before its end (a quit, an interruption) or
  // one whose printing failed: never sent in part.
  job_.clear();
  CloseStream();
}

std::optional<std::string> PosixPrinterPort::CheckTarget() const {
  if (IsCommand()) {
    if (CommandExists(Command())) return std::nullopt;
    return "the printer command '" + Command() + "' names no program (not on PATH, nor an executable file)";
  }
  const std::string folder = FolderOf(target_);
  struct stat info {};
  if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return std::nullopt;
  return "the printer's folder '" + folder + "' does not exist";
}

std::optional<FileIdentity> PosixPrinterPort::TargetIdentity() const {
  if (IsCommand()) return std::nullopt;
  return IdentityOf(target_);
}

std::string PosixPrinterPort::OutputFile() const {
  if (IsCommand() || delivered_ == 0) return "";
  char resolved[PATH_MAX];
  if (realpath(target_.c_str(), resolved)) return resolved;
  return target_;
}

std::vector<std::string> PosixPrinterPort::Report() const {
  std::vector<std::string> lines;
  if (!IsCommand()) {
    if (!lastFailure_.empty()) lines.push_back("the printer " + target_ + " failed: " + lastFailure_);
    if (cutBack_) lines.push_back("the printer file " + target_ + " was cut back to its last whole line");
    if (unprintedJobs_ > 0) lines.push_back(Counted(unprintedJobs_, "print job", "print jobs") + " not printed whole");
    return lines;
  }
  if (!lastFailure_.empty()) {
    lines.push_back("the printer command '" + Command() + "' failed (" + lastFailure_ + ")" +
                    (failureTail_.empty() ? "" : "; the end of its error output:"));
    for (const std::string& line : LastLines(failureTail_, failureTailCut_, kErrorLinesShown))
      lines.push_back("  " + line);
  }
  const int unprinted = unprintedJobs_ + (job_.empty() ? 0 : 1);
  if (printedJobs_ > 0)
    lines.push_back(Counted(printedJobs_, "print job", "print jobs") + " printed by '" + Command() + "'");
  if (unprinted > 0) lines.push_back(Counted(unprinted, "print job", "print jobs") + " never printed");
  return lines;
}

}  // namespace vigilon
