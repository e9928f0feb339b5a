// Merge throughput: the real binary, headless, merges 10 generated data
// files of 10 MB each. Beside it, in the same iterations, cat copies the
// same files into one, so that the ratio between the two holds on a noisy
// machine. Reports bytes per second and the merge's peak resident memory.
// Then the merge command over the same sources, timed in pairs with job 2.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/child_run.h"
#include "bench/data_files.h"
#include "bench/figures.h"
#include "bench/paired_runs.h"
#include "engine/files/held_bytes.h"

namespace vigilon::bench {

namespace {

constexpr int kFiles = 10;
constexpr size_t kFileBytes = 10 * 1000 * 1000;

// Built once, for both benchmarks.
struct Sources {
  ScratchDir dir;
  size_t totalBytes = 0;
  size_t largestBytes = 0;
  std::vector<std::string> names;
  Sources() {
    std::string keys = "2\r";
    for (int f = 0; f < kFiles; ++f) {
      std::string name = "S" + std::to_string(f) + ".DAT";
      size_t bytes = WriteDataFile(dir.path + "/" + name, kFileBytes, static_cast<unsigned>(f + 1)).bytes;
      totalBytes += bytes;
      largestBytes = std::max(largestBytes, bytes);
      names.push_back(name);
      keys += name + "\r";
    }
    // An empty name ends the list; the new file on the default drive; then
    // the default drive and Enter to write for every file.
    keys += "\rOUT.DAT\r\r";
    for (int f = 0; f < kFiles; ++f) keys += "\r\r";
    std::ofstream(dir.path + "/keys", std::ios::binary) << keys;
  }
};

// What any program must at least do that holds each file in memory before
// writing it, as the merge does: read it whole in 64 KiB reads into a buffer
// that starts on a page, then append it in 64 KiB writes. (cat instead has
// the kernel copy file to file.)
double CopyThroughMemory(const Sources& sources) {
  const auto start = std::chrono::steady_clock::now();
  const std::string out = sources.dir.path + "/COPY.DAT";
  std::remove(out.c_str());
  HeldBytes held;
  constexpr size_t kPiece = 64 * 1024;
  for (const std::string& name : sources.names) {
    held.Clear();
    const int in = open((sources.dir.path + "/" + name).c_str(), O_RDONLY);
    for (ssize_t got = 1; got > 0;) {
      const size_t old = held.size();
      got = read(in, held.Extend(kPiece), kPiece);
      held.Resize(old + static_cast<size_t>(std::max<ssize_t>(got, 0)));
    }
    close(in);
    const int to = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    for (size_t at = 0; at < held.size(); at += kPiece)
      if (write(to, held.data() + at, std::min(kPiece, held.size() - at)) < 0) break;
    close(to);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Sources& TheSources() {
  static Sources sources;
  return sources;
}

void BM_MergeTenFilesOfTenMegabytes(benchmark::State& state) {
  const Sources& sources = TheSources();
  const std::string& dir = sources.dir.path;
  std::vector<std::string> cat = {"cat"};
  cat.insert(cat.end(), sources.names.begin(), sources.names.end());
  // The best of the iterations: a noisy machine only ever adds time.
  double mergeSeconds = 1e9, catSeconds = 1e9, copySeconds = 1e9, peak = 0;
  for (auto _ : state) {
    std::remove((dir + "/OUT.DAT").c_str());
    ChildRun run = RunChild(dir, {VIGILON_BINARY, "--keys", "keys"});
    if (!run.ok || FileBytes(dir + "/OUT.DAT") != sources.totalBytes) {
      state.SkipWithError("the merge did not end normally");
      return;
    }
    state.SetIterationTime(run.seconds);
    std::remove((dir + "/CAT.DAT").c_str());
    ChildRun copy = RunChild(dir, cat, "CAT.DAT");
    if (!copy.ok) {
      state.SkipWithError("cat failed");
      return;
    }
    mergeSeconds = std::min(mergeSeconds, run.seconds);
    catSeconds = std::min(catSeconds, copy.seconds);
    copySeconds = std::min(copySeconds, CopyThroughMemory(sources));
    peak = std::max(peak, run.peakMegabytes);
  }
  // The program's own memory, with nothing held: what the merge adds to the
  // largest source is measured beyond it.
  const ChildRun atRest = RunChild(dir, {VIGILON_BINARY, "--version"}, "VERSION.TXT");
  state.SetBytesProcessed(static_cast<int64_t>(sources.totalBytes * state.iterations()));
  state.counters["peak_rss_MB"] = peak;
  state.counters["largest_source_MB"] = static_cast<double>(sources.largestBytes) / (1024.0 * 1024.0);
  state.counters["best_MBps"] = static_cast<double>(sources.totalBytes) / 1e6 / mergeSeconds;
  state.counters["cat_best_MBps"] = static_cast<double>(sources.totalBytes) / 1e6 / catSeconds;
  state.counters["x_cat"] = catSeconds / mergeSeconds;
  state.counters["x_memory_copy"] = copySeconds / mergeSeconds;
  KeepFigure("merge/x_cat", catSeconds / mergeSeconds);
  KeepFigure("merge/x_memory_copy", copySeconds / mergeSeconds);
  KeepFigure("merge/peak_MB", peak);
  if (atRest.ok) KeepFigure("merge/at_rest_MB", atRest.peakMegabytes);
  KeepFigure("merge/largest_MB", static_cast<double>(sources.largestBytes) / (1024.0 * 1024.0));
}
BENCHMARK(BM_MergeTenFilesOfTenMegabytes)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

// The merge command writes the bytes of job 2 from the same sources, on one
// core as job 2 does; each iteration is a pair of runs, and the iteration's
// time is the command's.
void BM_MergeCommandBesideJob2(benchmark::State& state) {
  const Sources& sources = TheSources();
  const std::string& dir = sources.dir.path;
  std::vector<std::string> command = {VIGILON_BINARY, "merge", "-o", "COMMAND.DAT", "--jobs", "1", "--quiet"};
  command.insert(command.end(), sources.names.begin(), sources.names.end());
  auto job2 = [&] {
    std::remove((dir + "/OUT.DAT").c_str());
    return RunChild(dir, {VIGILON_BINARY, "--keys", "keys"});
  };
  auto merge = [&] {
    std::remove((dir + "/COMMAND.DAT").c_str());
    return RunChild(dir, command);
  };
  PairedTimes times;
  for (auto _ : state) {
    const bool job2First = PairedTimes::SecondFirst(times.Pairs());
    ChildRun first = job2First ? job2() : merge();
    ChildRun second = job2First ? merge() : job2();
    const ChildRun& ran = job2First ? second : first;
    const ChildRun& menu = job2First ? first : second;
    if (!ran.ok || !menu.ok) {
      state.SkipWithError(ran.ok ? "job 2 did not end normally" : "the merge command did not end normally");
      return;
    }
    if (times.Pairs() == 0 &&
        (FileBytes(dir + "/OUT.DAT") != sources.totalBytes || !SameBytes(dir + "/COMMAND.DAT", dir + "/OUT.DAT"))) {
      state.SkipWithError("the merge command wrote other bytes than job 2");
      return;
    }
    state.SetIterationTime(ran.seconds);
    times.Add(ran.seconds, menu.seconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(sources.totalBytes * state.iterations()));
  state.counters["median_x_job2"] = times.MedianRatio();
  state.counters["best_s"] = times.BestFirst();
  state.counters["job2_best_s"] = times.BestSecond();
  times.Keep("pairs/merge_job2");
}
BENCHMARK(BM_MergeCommandBesideJob2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

}  // namespace

}  // namespace vigilon::bench
