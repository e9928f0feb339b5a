#include "bench/figures.h"

#include "bench/child_run.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>

namespace vigilon::bench {

namespace {

std::map<std::string, double>& Figures() {
  static std::map<std::string, double> figures;
  return figures;
}

bool Have(std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (!Figures().count(name)) return false;
  return true;
}

double Get(const char* name) { return Figures().at(name); }

void Line(const char* target, double figure, const char* unit, bool met) {
  std::printf("  %-58s %10.2f %-6s %s\n", target, figure, unit, met ? "met" : "NOT MET");
}

}  // namespace

void KeepFigure(const std::string& name, double value) { Figures()[name] = value; }

void PrintTargets() {
  std::printf("\nTargets (one core; the best iteration of each program, ratios from this run):\n");
  for (const char* size : {"20", "40", "80"}) {
    const std::string prefix = std::string("job3/") + size;
    if (!Figures().count(prefix + "/report_MBps")) continue;
    std::printf("  job 3 on %s MB of data: %.1f MB of report per second, %.1fx the awk pass, peak %.1f MB\n", size,
                Get((prefix + "/report_MBps").c_str()), Get((prefix + "/x_awk").c_str()),
                Get((prefix + "/peak_MB").c_str()));
  }
  if (Have({"job3/20/report_MBps", "job3/40/report_MBps", "job3/80/report_MBps"})) {
    double slowest = std::min({Get("job3/20/report_MBps"), Get("job3/40/report_MBps"), Get("job3/80/report_MBps")});
    Line("job 3: report MB/s, slowest size (>= 300)", slowest, "MB/s", slowest >= 300);
    double leastAwk = std::min({Get("job3/20/x_awk"), Get("job3/40/x_awk"), Get("job3/80/x_awk")});
    Line("job 3: times the awk pass, least (>= 10)", leastAwk, "x", leastAwk >= 10);
  }
  if (Have({"job3/20/seconds", "job3/80/seconds"})) {
    double growth = Get("job3/80/seconds") / Get("job3/20/seconds");
    Line("job 3: time for 80 MB / time for 20 MB (<= 4.4)", growth, "x", growth <= 4.4);
  }
  if (Have({"job3/20/peak_MB", "job3/80/peak_MB"})) {
    double spread = std::fabs(Get("job3/80/peak_MB") - Get("job3/20/peak_MB"));
    Line("job 3: peak memory, 80 MB minus 20 MB (<= 1)", spread, "MB", spread <= 1.0);
  }
  if (Have({"export/x_report"})) {
    double share = Get("export/x_report");
    Line("export: CSV of 20 MB, times the rate of its report (>= 1)", share, "x", share >= 1.0);
  }
  if (Have({"merge/x_cat", "merge/peak_MB", "merge/largest_MB"})) {
    double share = Get("merge/x_cat");
    Line("merge: speed as a share of cat (>= 0.5)", share, "x", share >= 0.5);
    if (Have({"merge/x_memory_copy"}))
      std::printf("  %-58s %10.2f x\n", "merge: speed as a share of a plain copy through memory", Get("merge/x_memory_copy"));
    double beyond = Get("merge/peak_MB") - Get("merge/largest_MB");
    std::printf("  %-58s %10.2f MB\n", "merge: peak memory beyond the largest source", beyond);
    if (Have({"merge/at_rest_MB"})) {
      std::printf("  %-58s %10.2f MB\n", "the program at rest (--version), its libraries mapped", Get("merge/at_rest_MB"));
      double added = beyond - Get("merge/at_rest_MB");
      Line("merge: peak beyond the largest source and the program (<= 1)", added, "MB", added <= 1.0);
    }
  }
}

}  // namespace vigilon::bench

int main(int argc, char** argv) {
  if (int status = vigilon::bench::RunLauncher(argc, argv); status >= 0) return status;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vigilon::bench::PrintTargets();
  return 0;
}
