#pragma once
// A step that cannot itself be stopped (a library's long call) run in a
// child process, a fork of this one, so that a signal still ends the run
// at once: the parent waits and looks for an interrupt every 50 ms.

#include <functional>
#include <optional>

namespace vigilon {

// The step's result (0 to 255) as the child ended with it; nothing when no
// child could be made (the caller runs the step itself). On an interrupt
// the child is killed and reaped, and Interrupted is thrown. The child ends
// with _exit: nothing of the parent's is destroyed or flushed twice.
std::optional<int> RunInChild(const std::function<int()>& step);

}  // namespace vigilon
