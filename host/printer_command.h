#pragma once
// One print job through one run of a printer command (`sh -c COMMAND`): the
// job goes to the command's standard input, its standard error is kept, and
// the run counts only when the command read the whole job and exited 0.
// The command runs in a process group of its own, and every process of that
// group is ended and reaped however the run ends (its end, a failure, a
// timeout, an interruption): nothing of it is left running.

#include <optional>
#include <string>
#include <string_view>

namespace vigilon {

struct PrinterCommandRun {
  bool printed = false;   // the command took the whole job and exited 0
  bool timedOut = false;  // nothing taken for the whole timeout; the command was ended
  std::string outcome;    // "exit status 1", "killed by signal 9", "no answer for 30 s"
  std::string errorTail;  // the last bytes the command wrote to its standard error
  bool tailCut = false;   // errorTail starts inside a line: earlier bytes were dropped
};

// Runs `command` once with `job` as its input. Waits at most `timeoutMs`
// without the command taking input or ending. A termination request ends
// the command and throws Interrupted.
PrinterCommandRun RunPrintCommand(const std::string& command, std::string_view job, int timeoutMs);

// The program a command starts, when it is a plain one: its first word, when
// that is neither an assignment (LANG=C), a word of the shell's own (if, {,
// exec, ...), a bracket, nor a word the shell expands or unquotes. Anything
// else is the shell's to judge: nothing.
std::optional<std::string> PlainProgram(const std::string& command);

// The word names a program: found on PATH, or a path to an executable file.
bool ProgramExists(const std::string& word);

// The command may start a program: it is no plain command (the shell judges
// it when it runs), or the program its first word names exists.
bool CommandExists(const std::string& command);

}  // namespace vigilon
