// agree over two observers' files of the generated study, 20 and 80 MB each
// (the second observer's values from another seed, the same sessions):
// seconds per megabyte of data read and peak memory, which should stay the
// same from 20 to 80 MB (linear time, flat memory).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "bench/child_run.h"
#include "bench/data_files.h"
#include "bench/figures.h"

namespace vigilon::bench {

namespace {

struct Observers {
  ScratchDir dir;
  size_t bytes = 0;  // of both files
};

Observers& ObserversOf(int megabytes) {
  static std::map<int, std::unique_ptr<Observers>> made;
  auto& observers = made[megabytes];
  if (!observers) {
    observers = std::make_unique<Observers>();
    const std::string& dir = observers->dir.path;
    WriteSpecFile(dir + "/SPEC.DOC");
    const DataFileSize first = WriteDataFile(dir + "/A.DAT", static_cast<size_t>(megabytes) * 1000 * 1000, 7);
    const DataFileSize second = WriteDataFile(dir + "/B.DAT", 0, 8, first.records);
    observers->bytes = first.bytes + second.bytes;
  }
  return *observers;
}

void BM_Agree(benchmark::State& state) {
  const int megabytes = static_cast<int>(state.range(0));
  Observers& observers = ObserversOf(megabytes);
  const std::string& dir = observers.dir.path;
  double best = 1e9, peak = 0;
  for (auto _ : state) {
    ChildRun run = RunChild(dir, {VIGILON_BINARY, "agree", "--quiet", "--force", "-o", "OUT", "A.DAT", "B.DAT"});
    if (!run.ok) {
      state.SkipWithError("agree did not end normally");
      return;
    }
    state.SetIterationTime(run.seconds);
    best = std::min(best, run.seconds);
    peak = std::max(peak, run.peakMegabytes);
  }
  const double dataMB = static_cast<double>(observers.bytes) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(observers.bytes * state.iterations()));
  state.counters["data_MB"] = dataMB;
  state.counters["best_s"] = best;
  state.counters["ms_per_MB"] = 1000 * best / dataMB;
  state.counters["peak_rss_MB"] = peak;
  const std::string prefix = "agree/" + std::to_string(megabytes);
  KeepFigure(prefix + "/ms_per_MB", 1000 * best / dataMB);
  KeepFigure(prefix + "/peak_MB", peak);
}
BENCHMARK(BM_Agree)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

}  // namespace vigilon::bench
