// The report command over an archive: 200 generated data files of 100 KB,
// formatted with --jobs 1 and with one job per core. Reports files per
// second; the ratio of the two is the gain of parallel files.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "bench/data_files.h"

extern char** environ;

namespace {

constexpr int kFiles = 200;
constexpr size_t kFileBytes = 100 * 1024;

struct Archive {
  vigilon::bench::ScratchDir dir;
  std::vector<std::string> names;
  Archive() {
    vigilon::bench::WriteSpecFile(dir.path + "/SPEC.DOC");
    for (int f = 0; f < kFiles; ++f) {
      names.push_back("D" + std::to_string(f) + ".DAT");
      vigilon::bench::WriteDataFile(dir.path + "/" + names.back(), kFileBytes, static_cast<unsigned>(f + 1));
    }
  }
};

void BM_ReportArchive(benchmark::State& state) {
  static Archive archive;
  const std::string binary = VIGILON_BINARY;
  const std::string jobs = std::to_string(state.range(0));
  std::vector<const char*> argv = {binary.c_str(), "report", "--quiet", "--jobs", jobs.c_str()};
  for (const auto& name : archive.names) argv.push_back(name.c_str());
  argv.push_back(nullptr);
  for (auto _ : state) {
    pid_t child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, archive.dir.path.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&child, binary.c_str(), &actions, nullptr, const_cast<char**>(argv.data()), environ) != 0) {
      state.SkipWithError("cannot start the binary");
      break;
    }
    int status = 0;
    waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the report did not end normally");
      break;
    }
  }
  state.counters["files_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFiles, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileBytes));
}
BENCHMARK(BM_ReportArchive)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace
