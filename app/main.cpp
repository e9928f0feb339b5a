// The program's entry: a command of the command line, or the interactive
// program.

#include <malloc.h>

#include "commands/command_line.h"
#include "menu/shell/run.h"

extern char** environ;

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Buffers of a megabyte and more (the merge's copy buffer, a whole source
  // file) come straight from the system and go back to it when freed. By
  // default glibc raises that limit after the first such free, and a buffer
  // that then grows for a slightly larger file leaves the old one behind:
  // the peak memory would be two files instead of one.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  return vigilon::cli::RunCommandLine(argc, argv, environ,
                                      [](const vigilon::Options& options) { return vigilon::RunMain(options); });
}
