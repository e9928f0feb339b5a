#pragma once
// The one failure handler. Parts arm the form that suits what they are about
// to do; every guarded step runs through Run, which catches a failure with
// its code, handles it with the form armed last and, where the form allows,
// runs the whole step again.

#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "console/basic_error.h"
#include "console/console.h"
#include "console/text_files.h"

namespace vigilon {

// Ends the program with an exit status, after the files have been closed.
struct ProgramEnd {
  int status;
};

enum class TrapForm { None, RetryOrQuit, IncompatibleData, PrinterStop };

class ErrorTrap {
 public:
  ErrorTrap(Console& console, TextFiles& files) : console_(console), files_(files) {}

  // Replaces the form in force; does nothing else.
  void Arm(TrapForm form) { armed_ = form; }
  TrapForm Armed() const { return armed_; }

  template <typename Step>
  decltype(auto) Run(Step&& step) {
    for (;;) {
      console_.Tick();
      auto mark = files_.BeginStep();
      StepScope scope(files_);
      try {
        return step();
      } catch (const BasicError& failure) {
        files_.RollbackStep(mark);
        Handle(failure);
      } catch (const std::bad_alloc&) {
        // A file too large for memory is the system's "Out of memory".
        files_.RollbackStep(mark);
        Handle(BasicError{ErrorCode::OutOfMemory});
      }
    }
  }

  // A failure that no form takes: the standard text, then the end.
  [[noreturn]] void Fatal(int code);

  static std::string StandardText(int code);
  static std::string RetryMessage(int code);

 private:
  struct StepScope {
    explicit StepScope(TextFiles& files) : files(files) {}
    ~StepScope() { files.EndStep(); }
    TextFiles& files;
  };

  // Returns when the step is to be run again; otherwise ends the program.
  void Handle(const BasicError& failure);
  void RetryOrQuit(const BasicError& failure);
  [[noreturn]] void IncompatibleData(int code);
  void PrinterStop();
  void StartMessageRow();
  [[noreturn]] void EndProgram();

  Console& console_;
  TextFiles& files_;
  TrapForm armed_ = TrapForm::None;
};

}  // namespace vigilon
