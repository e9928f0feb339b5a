#include "bench/figures.h"

#include "bench/child_run.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vigilon::bench {

namespace {

// A static inside the function is built on first use, so a figure can be kept at any time without
// depending on the order in which source files are initialized.
std::map<std::string, double>& Figures() {
  static std::map<std::string, double> figures;
  return figures;
}

// The names in the order they were first kept, which is the order the
// benchmarks ran in.
std::vector<std::string>& Order() {
  static std::vector<std::string> order;
  return order;
}

// Asked before a group of Get calls, because Get throws std::out_of_range for a name that was
// never kept.
bool Have(std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (!Figures().count(name)) return false;
  return true;
}

double Get(const char* name) { return Figures().at(name); }

void Line(const char* target, double figure, const char* unit, bool met, const std::string& note = "") {
  std::printf("  %-58s %10.2f %-6s %s%s\n", target, figure, unit, met ? "met" : "NOT MET", note.c_str());
}

// Passes a C string on, which selects the overload above; printf's %s could not take the
// std::string itself.
void Line(const std::string& target, double figure, const char* unit, bool met, const std::string& note = "") {
  Line(target.c_str(), figure, unit, met, note);
}

// The memory figures of each command: the peak of each run, and whether
// they are bounded: the same at 20 and 80 MB, little beyond the program at
// rest, and for four files at once no more than four times one file. A run
// that did not end with status 0 meets none of the targets it is part of.
void PrintMemoryTargets() {
  const char* cases[] = {"20", "80", "line", "4x20", "groups"};
  std::vector<std::string> commands;
  for (const std::string& name : Order()) {
    const std::string suffix = "/20/peak_MB";
    if (name.rfind("memory/", 0) == 0 && name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      commands.push_back(name.substr(7, name.size() - 7 - suffix.size()));
  }
  if (commands.empty() || !Figures().count("memory/at_rest_MB")) return;
  const double rest = Get("memory/at_rest_MB");
  std::printf("\nPeak memory of each command, MB (--jobs 1; 4 x 20 MB with --jobs 4; the program at rest %.2f MB):\n",
              rest);
  std::printf("  %-24s %16s %16s %16s %16s %16s\n", "command", "20 MB", "80 MB", "100 MB line", "4 x 20 MB",
              "50,000 groups");
  // A case the command has none of did not run.
  auto peak = [](const std::string& command, const char* size) {
    const std::string name = "memory/" + command + "/" + size + "/peak_MB";
    return Figures().count(name) ? Get(name.c_str()) : 0.0;
  };
  auto status = [](const std::string& command, const char* size) {
    const std::string name = "memory/" + command + "/" + size + "/status";
    return Figures().count(name) ? static_cast<int>(Get(name.c_str())) : -1;
  };
  for (const std::string& command : commands) {
    std::printf("  %-24s", command.c_str());
    for (const char* size : cases) {
      char cell[32];
      if (status(command, size) == 0)
        std::snprintf(cell, sizeof cell, "%.2f", peak(command, size));
      else if (status(command, size) < 0)
        std::snprintf(cell, sizeof cell, "did not run");
      else
        std::snprintf(cell, sizeof cell, "%.2f (exit %d)", peak(command, size), status(command, size));
      std::printf(" %16s", cell);
    }
    std::printf("\n");
  }
  // The note names the runs that failed among those a target is made of.
  auto failed = [&](const std::string& command, std::initializer_list<const char*> sizes) {
    std::string note;
    for (const char* size : sizes)
      if (const int exit = status(command, size); exit != 0)
        note += std::string(note.empty() ? " (" : ", ") + size + ": " +
                (exit < 0 ? std::string("did not run") : "exit " + std::to_string(exit));
    return note.empty() ? note : note + ")";
  };
  for (const std::string& command : commands) {
    // The merge holds its largest source whole, as job 2 does: its figures
    // are what it takes beyond that.
    const bool holdsSource = command == "merge";
    auto held = [&](const char* size) {
      const std::string key = std::string("memory/largest_input/") + size + "_MB";
      return holdsSource && Figures().count(key) ? Get(key.c_str()) : 0.0;
    };
    auto own = [&](const char* size) { return peak(command, size) - held(size); };
    const std::string beyondWhat = holdsSource ? "beyond rest and the largest source" : "beyond rest";
    const std::string note20and80 = failed(command, {"20", "80"});
    const double spread = std::fabs(own("80") - own("20"));
    Line(command + ": peak" + (holdsSource ? " beyond the largest source" : "") + ", 80 MB against 20 MB (within 2)",
         spread, "MB", spread <= 2.0 && note20and80.empty(), note20and80);
    // The 50,000 groups where the command ran them (the pdf reads reports).
    const bool groups = status(command, "groups") >= 0;
    const std::string noteAll =
        groups ? failed(command, {"20", "80", "line", "groups"}) : failed(command, {"20", "80", "line"});
    const double beyond = std::max({own("20"), own("80"), own("line"), groups ? own("groups") : 0.0}) - rest;
    Line(command + ": peak " + beyondWhat + ", most of 20/80 MB/line" + (groups ? "/groups" : "") + " (<= 32)", beyond,
         "MB", beyond <= 32.0 && noteAll.empty(), noteAll);
    // --jobs 4: bounded by the jobs, not the data: the 32 MB that one job
    // may take beyond rest, shared by four (8 MB a job), and the figure of
    // one file at the side.
    const std::string noteJobs = failed(command, {"20", "4x20"});
    const double single = own("20") - rest, four = own("4x20") - rest;
    char target[128];
    std::snprintf(target, sizeof target, "%s: 4 x 20 MB --jobs 4, %s (<= 4 x 8; one file %.2f)", command.c_str(),
                  beyondWhat.c_str(), single);
    Line(target, four, "MB", four <= 4 * 8.0 && noteJobs.empty(), noteJobs);
  }
}

// Two programs timed in pairs (PairedTimes): the medians and the best of
// each, and the median of the pairs' ratios against its target.
void PrintPairTargets(const char* name, const char* first, const char* second, double target) {
  const std::string prefix = std::string("pairs/") + name;
  // The median ratio stands for the whole set: when it is there, the pair count, medians and best
  // times must have been kept too.
  if (!Figures().count(prefix + "/median_ratio")) return;
  auto get = [&](const char* figure) { return Get((prefix + "/" + figure).c_str()); };
  std::printf("  %s beside %s, %d pairs: medians %.3f s / %.3f s, best %.3f s / %.3f s (%.2fx)\n", first, second,
              static_cast<int>(get("pairs")), get("median_first_s"), get("median_second_s"), get("best_first_s"),
              get("best_second_s"), get("best_first_s") / get("best_second_s"));
  char line[96];
  std::snprintf(line, sizeof line, "%s: time / %s's, median of the pairs (<= %.1f)", first, second, target);
  // The verdict rests on the median of the ratios, not on the ratio of the best times printed
  // above. Best times of 2.00 s and 2.10 s show 0.95x, yet a median ratio of 1.12 misses a target
  // of 1.1.
  Line(line, get("median_ratio"), "x", get("median_ratio") <= target);
}

}  // namespace

void KeepFigure(const std::string& name, double value) {
  // The name has to be looked up before the assignment below creates it. Keeping a figure again
  // replaces its value but not its place in the order, so when a benchmark function is run several
  // times the last run counts.
  if (!Figures().count(name)) Order().push_back(name);
  Figures()[name] = value;
}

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
      std::printf("  %-58s %10.2f x\n", "merge: speed as a share of a plain copy through memory",
                  Get("merge/x_memory_copy"));
    double beyond = Get("merge/peak_MB") - Get("merge/largest_MB");
    std::printf("  %-58s %10.2f MB\n", "merge: peak memory beyond the largest source", beyond);
    if (Have({"merge/at_rest_MB"})) {
      std::printf("  %-58s %10.2f MB\n", "the program at rest (--version), its libraries mapped",
                  Get("merge/at_rest_MB"));
      double added = beyond - Get("merge/at_rest_MB");
      Line("merge: peak beyond the largest source and the program (<= 1)", added, "MB", added <= 1.0);
    }
  }
  PrintPairTargets("report_job3", "report", "job 3", 1.1);
  PrintPairTargets("merge_job2", "merge", "job 2", 1.1);
  PrintMemoryTargets();
}

}  // namespace vigilon::bench

int main(int argc, char** argv) {
  // Has to come first: a process started as the launcher must do its work and exit while it is
  // still small, and its arguments are not ones the benchmark library knows. An ordinary start
  // gives -1 and goes on.
  if (int status = vigilon::bench::RunLauncher(argc, argv); status >= 0) return status;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Runs after the benchmarks because they supply the figures. A missed target is only printed;
  // the exit status stays 0.
  vigilon::bench::PrintTargets();
  return 0;
}
