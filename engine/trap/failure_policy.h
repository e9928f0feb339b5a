#pragma once
// How a failure is met is the front end's choice, handed to the error trap.
//
// The trap runs every guarded step; when one fails it undoes what the step
// read and wrote and hands the failure, with the form armed last, to its
// policy. A policy either returns (the step is run again) or throws (the
// step is not repeated). The policy is given when the trap is made: the
// menu gives the trap's screen forms (retry or quit, incompatible-data
// stop, printer stop); a run without a screen gives one that never retries
// and throws a Failure, which its caller reports (ToldFailures below; the
// command line's own in cli/file_engine.h also names the cause where the
// trap's code alone would mislead).

#include <cstdint>
#include <optional>
#include <string>

#include "engine/error_codes/basic_error.h"

namespace vigilon {

enum class TrapForm { None, RetryOrQuit, IncompatibleData, PrinterStop };

class FailurePolicy {
 public:
  virtual ~FailurePolicy() = default;
  // Returns when the failed step is to be run again; otherwise throws.
  virtual void Meet(TrapForm form, const BasicError& failure) = 0;
};

// A failure told, not retried: what happened, and where, as far as the
// layers it passed through know it.
struct Failure {
  TrapForm form = TrapForm::None;  // the form armed when it happened
  BasicError error{0};
  // Filled in on the way out: the data reader sets the record and offset,
  // the command the file.
  std::string file;
  long record = 0;                      // session record, from 1; 0 when none
  std::string field;                    // which item of the record, when known
  std::optional<std::uint64_t> offset;  // byte offset in the file, from 0
  // A reason of the command's own (a misfit that is no read failure).
  std::string reason;
};

// The failure of a step on `file` (a path, or "standard output").
Failure FailureOn(const std::string& file, const BasicError& error);

// The one-line reason, in the system's own words: "the file ends inside
// record 3: it does not fit the specification file", the operating
// system's message for a file failure, or the trap's message for the code.
std::string FailureReason(const Failure& failure);

// The failure of bytes that were to wait in the temporary folder: "WHAT
// cannot wait in the temporary folder: " and the system's reason.
Failure TemporaryFolderFailure(const std::string& what, const BasicError& error);

// "FILE: record 3, frequency 2, byte 1234: REASON" (parts it does not know
// are left out).
std::string DescribeFailure(const Failure& failure);

// Every failure thrown as a Failure: the policy of the menu program's reads
// after its screens are gone (what it tells of the rest of a data file),
// of the fuzz targets and of tests.
class ToldFailures : public FailurePolicy {
 public:
  [[noreturn]] void Meet(TrapForm form, const BasicError& failure) override;
};

}  // namespace vigilon
