// Export throughput beside the report of the same data: the real binary
// turns the generated data file of 20 MB into CSV tables, and its report
// command writes the printer-formatted report of that file (the bytes of
// job 3), both on one thread. Both give megabytes of data file per second;
// export_vs_report is the ratio of the two rates.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/data_files.h"
#include "bench/figures.h"

extern char** environ;

namespace {

constexpr size_t kDataBytes = 20 * 1024 * 1024;

// The generated 20 MB data file of the other benchmarks, with its study.
struct Scratch {
  vigilon::bench::ScratchDir scratch;
  std::string dir = scratch.path;
  size_t dataBytes = 0;
  Scratch() {
    vigilon::bench::WriteSpecFile(dir + "/SPEC.DOC");
    dataBytes = vigilon::bench::WriteDataFile(dir + "/BIG.DAT", kDataBytes, 7).bytes;
  }
};

Scratch& Files() {
  static Scratch scratch;
  return scratch;
}

// Runs the binary in the scratch folder; false when it did not end with 0.
bool Run(const std::vector<std::string>& arguments) {
  const std::string binary = VIGILON_BINARY;
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, Files().dir.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child;
  const bool started = posix_spawn(&child, binary.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (started) waitpid(child, &status, 0);
  return started && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double reportRate = 0;  // MB of data file per second, from the report's run

// Runs the command for every iteration; gives its MB of data file per second.
double Measure(benchmark::State& state, const std::vector<std::string>& arguments, const char* what) {
  Scratch& files = Files();
  std::chrono::steady_clock::duration busy{};
  for (auto _ : state) {
    state.PauseTiming();
    std::system(("rm -rf '" + files.dir + "/REPORT.TXT' '" + files.dir + "/OUT'").c_str());
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (!Run(arguments)) {
      state.SkipWithError(what);
      return 0;
    }
    busy += std::chrono::steady_clock::now() - start;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.dataBytes));
  state.counters["data_MB"] = static_cast<double>(files.dataBytes) / (1024.0 * 1024.0);
  state.counters["data_MB_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * files.dataBytes) / (1024.0 * 1024.0), benchmark::Counter::kIsRate);
  return static_cast<double>(state.iterations() * files.dataBytes) / (1024.0 * 1024.0) /
         std::chrono::duration<double>(busy).count();
}

void BM_ReportOfTwentyMegabytes(benchmark::State& state) {
  reportRate = Measure(state, {"report", "--spec", "SPEC.DOC", "-o", "REPORT.TXT", "--jobs", "1", "BIG.DAT"},
                       "the report did not end normally");
}
BENCHMARK(BM_ReportOfTwentyMegabytes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_ExportCsvOfTwentyMegabytes(benchmark::State& state) {
  const double rate =
      Measure(state, {"export", "--spec", "SPEC.DOC", "--format", "csv", "-o", "OUT", "--jobs", "1", "BIG.DAT"},
              "the export did not end normally");
  if (reportRate > 0) {
    state.counters["export_vs_report"] = rate / reportRate;
    vigilon::bench::KeepFigure("export/x_report", rate / reportRate);
  }
}
BENCHMARK(BM_ExportCsvOfTwentyMegabytes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
