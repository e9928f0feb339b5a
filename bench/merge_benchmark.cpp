// Merge throughput: the real binary, headless, merges 10 generated data
// files of 10 MB each. Reports bytes per second and the merge process's
// peak resident memory.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

extern char** environ;

namespace {

constexpr int kFiles = 10;
constexpr size_t kFileBytes = 10 * 1024 * 1024;

// A data file as the observation programs write them: headers, frequencies
// and interval values, one field a line.
void WriteDataFile(const std::string& path, unsigned seed) {
  std::mt19937 random(seed);
  std::ofstream out(path, std::ios::binary);
  size_t written = 0;
  std::string line;
  while (written < kFileBytes) {
    if (random() % 100 == 0) {
      line = "RAT01 061587 093000 0253 2 030 060 3 ABC\r\n";
    } else {
      line = std::to_string(random() % 6000) + "\r\n";
    }
    out << line;
    written += line.size();
  }
}

struct Scratch {
  std::string dir;
  Scratch() {
    char name[] = "/tmp/vigilon-bench-XXXXXX";
    dir = mkdtemp(name);
    std::string keys = "2\r";
    for (int f = 0; f < kFiles; ++f) {
      WriteDataFile(dir + "/S" + std::to_string(f) + ".DAT", static_cast<unsigned>(f + 1));
      keys += "S" + std::to_string(f) + ".DAT\r";
    }
    keys += "\rOUT.DAT\r\r";
    for (int f = 0; f < kFiles; ++f) keys += "\r\r";
    std::ofstream(dir + "/keys", std::ios::binary) << keys;
  }
  ~Scratch() { std::system(("rm -rf '" + dir + "'").c_str()); }
};

void BM_MergeTenFilesOfTenMegabytes(benchmark::State& state) {
  static Scratch scratch;
  const std::string binary = VIGILON_BINARY;
  long peakKilobytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::remove((scratch.dir + "/OUT.DAT").c_str());
    state.ResumeTiming();
    pid_t child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, scratch.dir.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {binary.c_str(), "--keys", "keys", nullptr};
    if (posix_spawn(&child, binary.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("cannot start the binary");
      break;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the merge did not end normally");
      break;
    }
    peakKilobytes = std::max(peakKilobytes, usage.ru_maxrss);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileBytes));
  state.counters["peak_rss_MB"] = static_cast<double>(peakKilobytes) / 1024.0;
  state.counters["largest_source_MB"] = static_cast<double>(kFileBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_MergeTenFilesOfTenMegabytes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
