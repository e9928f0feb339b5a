// summary --by condition over the generated data file of 20 and 80 MB (three
// conditions, every measure of the nine behaviours): milliseconds per
// megabyte of data read and peak memory at each size. Time should be
// linear; memory grows only by the one double per session, behaviour and
// measure that the medians and rank tests need (72 doubles a session of
// about 6.5 kB), well under a megabyte of memory per 10 MB of data.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

#include "bench/child_run.h"
#include "bench/data_files.h"
#include "bench/figures.h"

namespace vigilon::bench {

namespace {

struct Study {
  ScratchDir dir;
  DataFileSize data;
};

Study& StudyOf(int megabytes) {
  static std::map<int, std::unique_ptr<Study>> made;
  auto& study = made[megabytes];
  if (!study) {
    study = std::make_unique<Study>();
    WriteSpecFile(study->dir.path + "/SPEC.DOC");
    study->data = WriteDataFile(study->dir.path + "/BIG.DAT", static_cast<size_t>(megabytes) * 1000 * 1000, 7);
  }
  return *study;
}

// The 20 MB figures, for the ratios of the 80 MB run.
double twentyMsPerMB = 0, twentyPeak = 0;

void BM_Summary(benchmark::State& state) {
  const int megabytes = static_cast<int>(state.range(0));
  Study& study = StudyOf(megabytes);
  double best = 1e9, peak = 0;
  for (auto _ : state) {
    ChildRun run = RunChild(
        study.dir.path, {VIGILON_BINARY, "summary", "--quiet", "--force", "--by", "condition", "-o", "OUT", "BIG.DAT"});
    if (!run.ok) {
      state.SkipWithError("summary did not end normally");
      return;
    }
    state.SetIterationTime(run.seconds);
    best = std::min(best, run.seconds);
    peak = std::max(peak, run.peakMegabytes);
  }
  const double dataMB = static_cast<double>(study.data.bytes) / 1e6;
  const double msPerMB = 1000 * best / dataMB;
  state.SetBytesProcessed(static_cast<int64_t>(study.data.bytes * state.iterations()));
  state.counters["data_MB"] = dataMB;
  state.counters["sessions"] = study.data.records;
  state.counters["best_s"] = best;
  state.counters["ms_per_MB"] = msPerMB;
  state.counters["peak_rss_MB"] = peak;
  if (megabytes == 20) {
    twentyMsPerMB = msPerMB;
    twentyPeak = peak;
  } else if (twentyMsPerMB > 0) {
    // Linear time: the same time per MB; memory: what 60 MB more took.
    state.counters["ms_per_MB_vs_20"] = msPerMB / twentyMsPerMB;
    state.counters["peak_MB_beyond_20"] = peak - twentyPeak;
  }
  const std::string prefix = "summary/" + std::to_string(megabytes);
  KeepFigure(prefix + "/ms_per_MB", msPerMB);
  KeepFigure(prefix + "/peak_MB", peak);
}
BENCHMARK(BM_Summary)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

}  // namespace vigilon::bench
