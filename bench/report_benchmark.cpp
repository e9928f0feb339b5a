// Job 3 throughput: the real binary, headless and without prompting, writes
// the report of a generated data file of 20, 40 or 80 MB. Beside it, in the
// same iterations, a one-line awk pass formats the same values, so that
// the ratio between the two holds on a noisy machine.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

#include "bench/child_run.h"
#include "bench/data_files.h"
#include "bench/figures.h"

namespace vigilon::bench {

namespace {

// Job 3 from the specification file, condition shown, no prompting, the
// report into REPORT.TXT.
constexpr const char* kJob3Keys = "3\rY\r1\r\rN\rN\rDATA.DAT\r\rREPORT.TXT\r\r";
constexpr const char* kAwkProgram = "{ if (NF == 1) printf \"  %6.2f\", $1 / 100; else print }";

struct Study {
  ScratchDir dir;
  DataFileSize data;
};

Study& StudyOf(int megabytes) {
  static std::map<int, std::unique_ptr<Study>> studies;
  auto& study = studies[megabytes];
  if (!study) {
    study = std::make_unique<Study>();
    WriteSpecFile(study->dir.path + "/SPEC.DOC");
    study->data = WriteDataFile(study->dir.path + "/DATA.DAT", static_cast<size_t>(megabytes) * 1000 * 1000, 7);
    std::ofstream(study->dir.path + "/keys", std::ios::binary) << kJob3Keys;
  }
  return *study;
}

void BM_Job3Report(benchmark::State& state) {
  const int megabytes = static_cast<int>(state.range(0));
  Study& study = StudyOf(megabytes);
  const std::string& dir = study.dir.path;
  // The best of the iterations: a noisy machine only ever adds time.
  double programSeconds = 1e9, awkSeconds = 1e9, peak = 0;
  size_t reportBytes = 0;
  for (auto _ : state) {
    std::remove((dir + "/REPORT.TXT").c_str());
    ChildRun run = RunChild(dir, {VIGILON_BINARY, "--keys", "keys"});
    if (!run.ok) {
      state.SkipWithError("job 3 did not end normally");
      return;
    }
    state.SetIterationTime(run.seconds);
    reportBytes = FileBytes(dir + "/REPORT.TXT");
    ChildRun awk = RunChild(dir, {"awk", kAwkProgram, "DATA.DAT"}, "AWK.TXT");
    if (!awk.ok) {
      state.SkipWithError("the awk pass failed");
      return;
    }
    programSeconds = std::min(programSeconds, run.seconds);
    awkSeconds = std::min(awkSeconds, awk.seconds);
    peak = std::max(peak, run.peakMegabytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(reportBytes * state.iterations()));
  state.counters["data_MB"] = static_cast<double>(study.data.bytes) / 1e6;
  state.counters["report_MB"] = static_cast<double>(reportBytes) / 1e6;
  state.counters["peak_rss_MB"] = peak;
  state.counters["best_s"] = programSeconds;
  state.counters["best_MBps"] = static_cast<double>(reportBytes) / 1e6 / programSeconds;
  state.counters["awk_best_s"] = awkSeconds;
  state.counters["x_awk"] = awkSeconds / programSeconds;
  const std::string prefix = "job3/" + std::to_string(megabytes);
  KeepFigure(prefix + "/seconds", programSeconds);
  KeepFigure(prefix + "/report_MBps", static_cast<double>(reportBytes) / 1e6 / programSeconds);
  KeepFigure(prefix + "/x_awk", awkSeconds / programSeconds);
  KeepFigure(prefix + "/peak_MB", peak);
}
BENCHMARK(BM_Job3Report)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace

}  // namespace vigilon::bench
