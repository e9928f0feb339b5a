#pragma once
// A failure with one of the system's numbered error codes. Every file, disk,
// printer, conversion and arithmetic failure travels as one of these until
// the error trap takes it.

#include <string>

namespace vigilon {

namespace ErrorCode {
constexpr int IllegalFunctionCall = 5;
constexpr int Overflow = 6;
constexpr int OutOfMemory = 7;
constexpr int SubscriptOutOfRange = 9;
constexpr int DivisionByZero = 11;
constexpr int DeviceTimeout = 24;
constexpr int DeviceFault = 25;
constexpr int OutOfPaper = 27;
constexpr int BadFileNumber = 52;
constexpr int FileNotFound = 53;
constexpr int FileAlreadyOpen = 55;
constexpr int DeviceIoError = 57;
constexpr int DiskFull = 61;
constexpr int InputPastEnd = 62;
constexpr int BadFileName = 64;
constexpr int TooManyFiles = 67;
constexpr int DeviceUnavailable = 68;
constexpr int PermissionDenied = 70;
constexpr int DiskNotReady = 71;
constexpr int DiskMediaError = 72;
constexpr int PathFileAccessError = 75;
constexpr int PathNotFound = 76;
}  // namespace ErrorCode

struct BasicError {
  int code;
  // A message of the system's own for a failure its code alone does not
  // explain; the retry-or-quit form shows it in place of the code's message.
  std::string message = {};
  // The host's own error number behind the code, when there is one (0 when
  // none): a command names the failure in the operating system's words.
  int osError = 0;
};

}  // namespace vigilon
