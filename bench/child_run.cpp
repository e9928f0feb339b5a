/*
 * Measures a program through two spawns. RunChild starts the running executable again via
 * /proc/self/exe with a flag and the run's settings as arguments; in that second process
 * RunLauncher starts the real program, waits for it and writes one line of seconds, peak kilobytes
 * and status to a report file. RunChild then reads that line back and deletes the file. Both
 * levels use SpawnAndWait, but the figures returned are those the launcher took, not those of the
 * launcher itself.
 */
#include "bench/child_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

extern char** environ;

namespace vigilon::bench {

namespace {

constexpr const char* kLauncherFlag = "--vigilon-launcher";

struct Spawned {
  bool started = false;
  int status = -1;  // as in ChildRun
  double seconds = 0;
  long peakKilobytes = 0;
};

// Standard error stays the benchmark's when `stderrPath` is null.
Spawned SpawnAndWait(const char* dir, const char* stdoutPath, const char* stderrPath, char* const* argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order added, so the directory change comes first and a relative
  // `stdoutPath` opens inside `dir`.
  posix_spawn_file_actions_addchdir_np(&actions, dir);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (stderrPath)
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Spawned result;
  const auto start = std::chrono::steady_clock::now();
  pid_t child;
  const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return result;
  int status = 0;
  rusage usage{};
  // A signal handled here can interrupt the wait, which is then repeated; giving up would leave
  // the child unreaped and `usage` unset.
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peakKilobytes = usage.ru_maxrss;
  result.started = true;
  // An exit with 3 gives 3, a death by SIGKILL (9) gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  return result;
}

}  // namespace

ChildRun RunChild(const std::string& dir, const std::vector<std::string>& argv, const std::string& stdoutPath,
                  size_t addressSpaceBytes) {
  // The launcher reports into a file of its own in the child's directory,
  // named apart for each run so that runs at once do not share one, and
  // keeps the child's standard error beside it: the summary every run ends
  // with is dropped, the message of a failed run is shown.
  static std::atomic<unsigned> runs{0};
  // The process id separates benchmark processes, the counter the threads within one.
  const std::string report =
      dir + "/.launcher-report-" + std::to_string(getpid()) + "-" + std::to_string(runs.fetch_add(1));
  std::vector<std::string> launch = {"/proc/self/exe",
                                     kLauncherFlag,
                                     report,
                                     dir,
                                     stdoutPath.empty() ? "/dev/null" : stdoutPath,
                                     std::to_string(addressSpaceBytes)};
  launch.insert(launch.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  // These pointers reach into the strings of `launch`, which must stay unchanged until the spawn.
  for (std::string& arg : launch) args.push_back(arg.data());
  args.push_back(nullptr);
  std::remove(report.c_str());
  ChildRun run;
  const std::string errors = report + ".stderr";
  // The launcher starts inside `dir` and resolves the report path and `dir` again from there, so
  // `dir` should be absolute.
  const Spawned launcher = SpawnAndWait(dir.c_str(), "/dev/null", nullptr, args.data());
  std::ifstream in(report);
  long peakKilobytes = 0;
  // The fields are read in the order RunLauncher prints them.
  const bool reported = launcher.started && launcher.status == 0 && (in >> run.seconds >> peakKilobytes >> run.status);
  in.close();
  std::remove(report.c_str());
  if (reported && run.status != 0) {
    std::ifstream said(errors);
    std::string message(2000, '\0');
    said.read(message.data(), static_cast<std::streamsize>(message.size()));
    // Cuts the buffer to what was read, at most the first 2000 bytes.
    message.resize(static_cast<size_t>(said.gcount()));
    std::string command;
    for (const std::string& arg : argv) command += (command.empty() ? "" : " ") + arg;
    std::fprintf(stderr, "%s (in %s) ended with status %d:\n%s", command.c_str(), dir.c_str(), run.status,
                 message.c_str());
  }
  std::remove(errors.c_str());
  if (!reported) return ChildRun{};
  run.peakMegabytes = static_cast<double>(peakKilobytes) / 1024.0;
  run.ok = run.status == 0;
  return run;
}

int RunLauncher(int argc, char** argv) {
  // Seven arguments are the least: five settings after the binary's name, then the program at
  // index 6.
  if (argc < 7 || std::strcmp(argv[1], kLauncherFlag) != 0) return -1;
  // The cap is set on the launcher, which is small, and passes to the child.
  if (const rlim_t cap = std::strtoull(argv[5], nullptr, 10); cap > 0) {
    const rlimit limit{cap, cap};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 1;
  }
  const std::string errors = std::string(argv[2]) + ".stderr";
  Spawned run = SpawnAndWait(argv[3], argv[4], errors.c_str(), argv + 6);
  if (!run.started) return 1;
  FILE* report = std::fopen(argv[2], "w");
  if (!report) return 1;
  std::fprintf(report, "%.9f %ld %d\n", run.seconds, run.peakKilobytes, run.status);
  // Buffered output may fail only when flushed, so the close decides whether the report counts.
  return std::fclose(report) == 0 ? 0 : 1;
}

}  // namespace vigilon::bench
