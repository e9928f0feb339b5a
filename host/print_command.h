#pragma once
// One print job through one run of a printer command (`sh -c COMMAND`): the
// job goes to the command's standard input, its standard error is kept, and
// the run counts only when the command exits 0.

#include <string>
#include <string_view>

namespace vigilon {

struct CommandRun {
  bool printed = false;   // the command took the whole job and exited 0
  bool timedOut = false;  // nothing taken for the whole timeout; the command was ended
  std::string outcome;    // "exit status 1", "killed by signal 9", "no answer for 30 s"
  std::string errorTail;  // the last bytes the command wrote to its standard error
};

// Runs `command` once with `job` as its input. Waits at most `timeoutMs`
// without the command taking input or ending. A termination request ends
// the command and throws Interrupted.
CommandRun RunPrintCommand(const std::string& command, std::string_view job, int timeoutMs);

// The first word of a command names a program that exists: found on PATH,
// or a path to an executable file.
bool CommandExists(const std::string& command);

}  // namespace vigilon
