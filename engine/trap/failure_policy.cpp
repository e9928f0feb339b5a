/*
 * Carries a failure from the trap to the line that reports it. ToldFailures throws it as a Failure
 * holding only form and error, layers above may add the place, and DescribeFailure puts that place
 * before the text FailureReason picks.
 */
#include "engine/trap/failure_policy.h"

#include <cstring>

#include "engine/trap/error_trap.h"

namespace vigilon {

std::string FailureReason(const Failure& f) {
  // The order decides: a ready reason wins, then the misfit wording, the error's own message, the
  // system's text and last the trap's wording for the code.
  if (!f.reason.empty()) return f.reason;
  const int code = f.error.code;
  // A read the system failed says nothing of whether the record fits.
  if (f.form == TrapForm::IncompatibleData && f.error.osError == 0) {
    std::string record = f.record > 0 ? "record " + std::to_string(f.record) : "a record";
    if (code == ErrorCode::InputPastEnd)
      return "the file ends inside " + record + ": it does not fit the specification file";
    return record + " does not fit the specification file (" + ErrorTrap::StandardText(code) + ")";
  }
  if (!f.error.message.empty()) return f.error.message;
  if (f.error.osError != 0) return std::strerror(f.error.osError);
  std::string message = ErrorTrap::RetryMessage(code);
  return message.empty() ? ErrorTrap::StandardText(code) : message;
}

std::string DescribeFailure(const Failure& f) {
  std::string where;
  auto add = [&](const std::string& part) { where += (where.empty() ? "" : ", ") + part; };
  if (f.record > 0) add("record " + std::to_string(f.record));
  if (!f.field.empty()) add(f.field);
  // Tests for presence, not value, so byte 0 is still told, while record 0 means none.
  if (f.offset) add("byte " + std::to_string(*f.offset));
  std::string line = f.file;
  if (!where.empty()) line += (line.empty() ? "" : ": ") + where;
  return line + (line.empty() ? "" : ": ") + FailureReason(f);
}

Failure FailureOn(const std::string& file, const BasicError& error) {
  Failure failure;
  failure.error = error;
  failure.file = file;
  return failure;
}

void ToldFailures::Meet(TrapForm form, const BasicError& failure) {
  Failure told;
  told.form = form;
  told.error = failure;
  throw told;
}

Failure TemporaryFolderFailure(const std::string& what, const BasicError& error) {
  // The cause keeps the form None, so its reason is never worded as a record misfit.
  Failure cause;
  cause.error = error;
  Failure failure;
  failure.reason = what + " cannot wait in the temporary folder: " + FailureReason(cause);
  return failure;
}

}  // namespace vigilon
