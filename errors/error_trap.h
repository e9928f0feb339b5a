#pragma once
// The one failure handler. Parts arm the form that suits what they are about
// to do; every guarded step runs through Run, which catches a failure with
// its code and hands it, with the form armed last, to the front end's
// policy (errors/failure_policy.h). The trap's own screen forms are the
// policy until another is set: where the form allows, they run the whole
// step again.

#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "console/basic_error.h"
#include "console/console.h"
#include "console/text_files.h"
#include "errors/failure_policy.h"

namespace vigilon {

// Ends the program with an exit status, after the files have been closed.
struct ProgramEnd {
  int status;
};

class ErrorTrap {
 public:
  ErrorTrap(Console& console, TextFiles& files) : console_(console), files_(files) {}
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Failures go to `policy` from now on instead of the screen forms.
  void SetPolicy(FailurePolicy& policy) { policy_ = &policy; }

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
      } catch (const Interrupted&) {
        // The program ends: what the unfinished step wrote is not kept, so
        // the files end with whole steps.
        files_.RollbackStep(mark);
        throw;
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

  // The interactive forms: the trap's screens, retrying or ending the program.
  class ScreenForms : public FailurePolicy {
   public:
    explicit ScreenForms(ErrorTrap& trap) : trap_(trap) {}
    void Meet(TrapForm form, const BasicError& failure) override;

   private:
    ErrorTrap& trap_;
  };

  // Returns when the step is to be run again; otherwise throws.
  void Handle(const BasicError& failure) { policy_->Meet(armed_, failure); }
  void RetryOrQuit(const BasicError& failure);
  [[noreturn]] void IncompatibleData(int code);
  void PrinterStop();
  void StartMessageRow();
  [[noreturn]] void EndProgram();

  Console& console_;
  TextFiles& files_;
  TrapForm armed_ = TrapForm::None;
  ScreenForms screenForms_{*this};
  FailurePolicy* policy_ = &screenForms_;
};

}  // namespace vigilon
