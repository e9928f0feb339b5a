#include "bench/child_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
  bool ok = false;
  double seconds = 0;
  long peakKilobytes = 0;
};

Spawned SpawnAndWait(const char* dir, const char* stdoutPath, char* const* argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Spawned result;
  const auto start = std::chrono::steady_clock::now();
  pid_t child;
  const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return result;
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peakKilobytes = usage.ru_maxrss;
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

}  // namespace

ChildRun RunChild(const std::string& dir, const std::vector<std::string>& argv, const std::string& stdoutPath) {
  // The launcher reports into a file of its own in the child's directory.
  const std::string report = dir + "/.launcher-report";
  std::vector<std::string> launch = {"/proc/self/exe", kLauncherFlag, report, dir,
                                     stdoutPath.empty() ? "/dev/null" : stdoutPath};
  launch.insert(launch.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (std::string& arg : launch) args.push_back(arg.data());
  args.push_back(nullptr);
  std::remove(report.c_str());
  ChildRun run;
  if (!SpawnAndWait(dir.c_str(), "/dev/null", args.data()).ok) return run;
  std::ifstream in(report);
  long peakKilobytes = 0;
  if (!(in >> run.seconds >> peakKilobytes)) return run;
  run.peakMegabytes = static_cast<double>(peakKilobytes) / 1024.0;
  run.ok = true;
  return run;
}

int RunLauncher(int argc, char** argv) {
  if (argc < 6 || std::strcmp(argv[1], kLauncherFlag) != 0) return -1;
  Spawned run = SpawnAndWait(argv[3], argv[4], argv + 5);
  if (!run.ok) return 1;
  FILE* report = std::fopen(argv[2], "w");
  if (!report) return 1;
  std::fprintf(report, "%.9f %ld\n", run.seconds, run.peakKilobytes);
  return std::fclose(report) == 0 ? 0 : 1;
}

}  // namespace vigilon::bench
