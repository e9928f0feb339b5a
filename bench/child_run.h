#pragma once
// Runs a program as a child process, the way a user's shell would, and
// measures it: wall time and the child's peak resident memory.
//
// Linux counts into a process's peak memory that of the address space it
// was started from, so a child started straight from the benchmark (large
// by then) would seem as large. Children are therefore started through the
// benchmark binary itself, run afresh as a small launcher (RunLauncher),
// which starts the program, waits for it and reports.

#include <cstddef>
#include <string>
#include <vector>

namespace vigilon::bench {

struct ChildRun {
  bool ok = false;           // started and exited with status 0
  int status = -1;           // exit status, 128 + the signal that ended it, -1 when it never ran
  double seconds = 0;        // wall time from start to exit
  double peakMegabytes = 0;  // the child's peak resident memory (MiB), whatever its status
};

// `argv[0]` is the program (looked up in PATH). The child runs in `dir`,
// its standard output goes to `stdoutPath` (relative to `dir`; /dev/null
// when empty). A nonzero `addressSpaceBytes` caps the child's address space,
// so that a runaway allocation fails in the child instead of starving the
// machine. Several children may run at once from different threads.
ChildRun RunChild(const std::string& dir, const std::vector<std::string>& argv, const std::string& stdoutPath = "",
                  size_t addressSpaceBytes = 0);

// The launcher: when the benchmark binary was started as one, runs it and
// gives the exit status; otherwise gives -1.
int RunLauncher(int argc, char** argv);

}  // namespace vigilon::bench
