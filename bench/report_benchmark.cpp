// Job 3 throughput: the real binary, headless and without prompting, writes
// the report of a generated data file of 20, 40 or 80 MB. Beside it, in the
// same iterations, a one-line awk pass formats the same values, so that
// the ratio between the two holds on a noisy machine. Then the report
// command over the 20 MB file, timed in pairs with job 3 over the same file.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

#include "bench/child_run.h"
#include "bench/data_files.h"
#include "bench/figures.h"
#include "bench/paired_runs.h"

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

// The report command writes the bytes of job 3 over the same file, and on
// one core as job 3 does; each iteration is a pair of runs, and the
// iteration's time is the command's.
void BM_ReportCommandBesideJob3(benchmark::State& state) {
  Study& study = StudyOf(20);
  const std::string& dir = study.dir.path;
  const std::vector<std::string> command = {VIGILON_BINARY, "report", "--spec", "SPEC.DOC", "-o",
                                            "COMMAND.PRN",  "--jobs", "1",      "--quiet",  "DATA.DAT"};
  auto job3 = [&] {
    std::remove((dir + "/REPORT.TXT").c_str());
    return RunChild(dir, {VIGILON_BINARY, "--keys", "keys"});
  };
  auto report = [&] {
    std::remove((dir + "/COMMAND.PRN").c_str());
    return RunChild(dir, command);
  };
  PairedTimes times;
  for (auto _ : state) {
    const bool job3First = PairedTimes::SecondFirst(times.Pairs());
    ChildRun first = job3First ? job3() : report();
    ChildRun second = job3First ? report() : job3();
    const ChildRun& ran = job3First ? second : first;
    const ChildRun& menu = job3First ? first : second;
    if (!ran.ok || !menu.ok) {
      state.SkipWithError(ran.ok ? "job 3 did not end normally" : "the report command did not end normally");
      return;
    }
    if (times.Pairs() == 0 && !SameBytes(dir + "/COMMAND.PRN", dir + "/REPORT.TXT")) {
      state.SkipWithError("the report command wrote other bytes than job 3");
      return;
    }
    state.SetIterationTime(ran.seconds);
    times.Add(ran.seconds, menu.seconds);
  }
  state.counters["data_MB"] = static_cast<double>(study.data.bytes) / 1e6;
  state.counters["median_x_job3"] = times.MedianRatio();
  state.counters["best_s"] = times.BestFirst();
  state.counters["job3_best_s"] = times.BestSecond();
  times.Keep("pairs/report_job3");
}
BENCHMARK(BM_ReportCommandBesideJob3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

}  // namespace

}  // namespace vigilon::bench
