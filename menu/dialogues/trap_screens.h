#pragma once
// The error trap's screen forms, the failure policy the menu hands to its
// trap: retry or quit, the incompatible-data stop and the printer stop; a
// failure that no form takes gets the system's standard text. Where the
// form allows, the step is run again; otherwise every file is closed and
// the program ends (ProgramEnd).

#include "engine/console/console.h"
#include "engine/error_codes/basic_error.h"
#include "engine/trap/failure_policy.h"
#include "engine/files/text_files.h"

namespace vigilon {

// Ends the program with an exit status, after the files have been closed.
struct ProgramEnd {
  int status;
};

class TrapScreens : public FailurePolicy {
 public:
  TrapScreens(Console& console, TextFiles& files) : console_(console), files_(files) {}

  void Meet(TrapForm form, const BasicError& failure) override;

  // A failure that no form takes: the standard text, then the end.
  [[noreturn]] void Fatal(int code);

 private:
  void RetryOrQuit(const BasicError& failure);
  [[noreturn]] void IncompatibleData(int code);
  void PrinterStop();
  void StartMessageRow();
  [[noreturn]] void EndProgram();

  Console& console_;
  TextFiles& files_;
};

}  // namespace vigilon
