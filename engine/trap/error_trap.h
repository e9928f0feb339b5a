#pragma once
// The one failure handler. Parts arm the form that suits what they are about
// to do; every guarded step runs through Run, which asks the front end's
// watch first (console/step_watch.h), then catches a failure with its code
// and hands it, with the form armed last, to the front end's policy
// (errors/failure_policy.h), both given when the trap is made. Where the
// policy returns, the whole step is run again.

#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/console/step_watch.h"
#include "engine/error_codes/basic_error.h"
#include "engine/trap/failure_policy.h"
#include "engine/files/text_files.h"

namespace vigilon {

class ErrorTrap {
 public:
  ErrorTrap(TextFiles& files, FailurePolicy& policy, StepWatch& watch)
      : files_(files), policy_(policy), watch_(watch) {}
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Replaces the form in force; does nothing else.
  void Arm(TrapForm form) { armed_ = form; }
  TrapForm Armed() const { return armed_; }

  template <typename Step>
  decltype(auto) Run(Step&& step) {
    for (;;) {
      watch_.BeforeStep();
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

  // The system's text for a failure code ("Disk full"), and the message
  // the retry-or-quit form shows for it ("DISK FULL.", or "").
  static std::string StandardText(int code);
  static std::string RetryMessage(int code);

 private:
  struct StepScope {
    explicit StepScope(TextFiles& stepFiles) : files(stepFiles) {}
    ~StepScope() { files.EndStep(); }
    TextFiles& files;
  };

  // Returns when the step is to be run again; otherwise throws.
  void Handle(const BasicError& failure) { policy_.Meet(armed_, failure); }

  TextFiles& files_;
  FailurePolicy& policy_;
  StepWatch& watch_;
  TrapForm armed_ = TrapForm::None;
};

}  // namespace vigilon
