/*
 * Gives the wording for a numeric failure code in two forms that complement each other.
 * StandardText answers for every code, with a catch-all for those it does not list, while
 * RetryMessage knows only a few file and disk failures and returns an empty string for the rest.
 * FailureReason relies on that: it tries RetryMessage first and turns to StandardText when the
 * result is empty.
 */
#include "engine/trap/error_trap.h"

#include <map>

namespace vigilon {

std::string ErrorTrap::StandardText(int code) {
  // Built once, on the first call, and only read afterwards.
  static const std::map<int, std::string> texts = {{5, "Illegal function call"},
                                                   {6, "Overflow"},
                                                   {7, "Out of memory"},
                                                   {9, "Subscript out of range"},
                                                   {10, "Duplicate definition"},
                                                   {11, "Division by zero"},
                                                   {13, "Type mismatch"},
                                                   {14, "Out of string space"},
                                                   {24, "Device timeout"},
                                                   {25, "Device fault"},
                                                   {27, "Out of paper"},
                                                   {52, "Bad file name or number"},
                                                   {53, "File not found"},
                                                   {54, "Bad file mode"},
                                                   {55, "File already open"},
                                                   {57, "Device I/O error"},
                                                   {61, "Disk full"},
                                                   {62, "Input past end of file"},
                                                   {64, "Bad file name"},
                                                   {67, "Too many files"},
                                                   {68, "Device unavailable"},
                                                   {70, "Permission denied"},
                                                   {71, "Disk not ready"},
                                                   {72, "Disk-media error"},
                                                   {75, "Path/File access error"},
                                                   {76, "Path not found"}};
  // An unlisted code is an expected input: 8 has no entry and gives "Unprintable error".
  auto it = texts.find(code);
  return it == texts.end() ? "Unprintable error" : it->second;
}

std::string ErrorTrap::RetryMessage(int code) {
  // The labels must stay distinct constants, and a code added here changes what FailureReason
  // reports for it, since this text is taken before the standard one.
  switch (code) {
    case ErrorCode::FileNotFound:
      return "CAN'T FIND FILE ON DISK.";
    case ErrorCode::DiskFull:
      return "DISK FULL.";
    case ErrorCode::PermissionDenied:
      return "DISK WRITE-PROTECTED.";
    case ErrorCode::DiskNotReady:
      return "DISK DRIVE NOT READY.";
    case ErrorCode::DiskMediaError:
      return "DISK MEDIA ERROR.";
    default:
      // Empty means "no message of its own", not a failure: OutOfMemory ends here, and
      // FailureReason then says "Out of memory".
      return "";
  }
}

}  // namespace vigilon
