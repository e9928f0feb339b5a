#pragma once
// Runs a command of the real binary in a scratch directory: files in; exit
// status, standard output and error and the files afterwards out. Faults of
// the real system can be set for the child: a file-size limit.

#include <sys/types.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace vigilon::testing {

struct CommandResult {
  int status = -1;
  std::string out, err;
  std::map<std::string, std::string> files;  // every file of the directory afterwards
  std::set<std::string> folders;             // every folder in it afterwards
};

struct CommandSetup {
  std::map<std::string, std::string> files = {};  // written first (names may hold folders)
  long fileSizeLimit = -1;                        // RLIMIT_FSIZE for the child, SIGXFSZ ignored
  std::string before = {};                        // shell text run in the directory first
  std::string pipedIn = {};  // a file of the directory piped into standard input (empty: /dev/null)
  bool terminalIn = false;   // standard input a terminal (a pseudo-terminal's far side)
};

// `args` is shell text after the binary's name.
CommandResult RunCommand(const std::string& args, const CommandSetup& setup = {});

// A scratch directory that is removed with its contents at the end.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Waits for a state that a child process brings about (a file it holds
// open, an output grown), looking every 10 ms; false when `timeoutMs` passed
// without it, so that the test fails instead of going on in the wrong state.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);

// One open descriptor of a process: its /proc link, which stat() follows to
// the open file itself, and what the link names ("/folder/#123 (deleted)"
// for an unnamed file).
struct OpenFile {
  std::string link, target;
};
// Every descriptor the process has open now; none once it has ended.
std::vector<OpenFile> OpenFilesOf(pid_t pid);

}  // namespace vigilon::testing
