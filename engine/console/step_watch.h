#pragma once
// Before every guarded step the error trap asks its watch whether the run
// goes on: the front end ends it there when a signal asked it to, and may
// show how the work is going. The menu's console is one watch (its keys
// see Ctrl-C, its observers redraw the screen); a command's watch only
// looks at the signals.

namespace vigilon {

// Ctrl-C, or a signal that ends the program.
struct Interrupted {};

class StepWatch {
 public:
  virtual ~StepWatch() = default;
  // Throws Interrupted when a signal asked the run to end.
  virtual void BeforeStep() = 0;
};

}  // namespace vigilon
