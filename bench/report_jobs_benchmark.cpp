// The commands over many files and over big ones. The report command over
// an archive: 200 generated data files of 100 KB, formatted with --jobs 1
// and with one job per core; files per second, the ratio of the two is the
// gain of parallel files. Then the peak memory of every command over big
// files, with --jobs 1 and with --jobs 4.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/child_run.h"
#include "bench/data_files.h"
#include "bench/figures.h"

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

namespace vigilon::bench {

namespace {

constexpr size_t kMegabyte = 1000 * 1000;
// A command that needs more than this has failed its memory target many
// times over; the cap makes it fail in the child instead of starving the
// machine.
// (The shadow memory of AddressSanitizer needs address space without end.)
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kAddressSpaceCap = 0;
#else
constexpr size_t kAddressSpaceCap = size_t{4} << 30;
#endif

// The generated data files of 20 and 80 MB of the other benchmarks, one of a
// session whose header line is 100 MB long, four copies of the 20 MB file;
// and, for the pdf, the reports of the first two made by the report command,
// and four copies of the first.
struct BigFiles {
  ScratchDir dir;
  bool reportsMade = false;
  BigFiles() {
    WriteSpecFile(dir.path + "/SPEC.DOC");
    WriteDataFile(dir.path + "/D20.DAT", 20 * kMegabyte, 7);
    WriteDataFile(dir.path + "/D80.DAT", 80 * kMegabyte, 7);
    WriteLongHeaderFile(dir.path + "/LINE.DAT", 100 * kMegabyte, 7);
    WriteManySubjectsFile(dir.path + "/G50K.DAT", 50000, 7);
    for (int copy = 1; copy <= 4; ++copy)
      std::filesystem::copy_file(dir.path + "/D20.DAT", dir.path + "/C" + std::to_string(copy) + ".DAT");
  }
  bool MakeReports() {
    if (reportsMade) return true;
    for (const char* size : {"20", "80"}) {
      const std::string report = std::string("R") + size + ".PRN";
      const ChildRun run = RunChild(dir.path, {VIGILON_BINARY, "report", "--spec", "SPEC.DOC", "-o", report, "--quiet",
                                               std::string("D") + size + ".DAT"});
      if (!run.ok) return false;
    }
    for (int copy = 1; copy <= 4; ++copy)
      std::filesystem::copy_file(dir.path + "/R20.PRN", dir.path + "/RC" + std::to_string(copy) + ".PRN");
    return reportsMade = true;
  }
};

BigFiles& Big() {
  static BigFiles files;
  return files;
}

// The runs of each command; the pdf reads the reports of the data in place
// of the data, and the long line itself, a printer file of one line.
struct MemoryCase {
  const char* name;
  int jobs;
  std::vector<std::string> data, reports;
};
const MemoryCase kCases[] = {
    {"20", 1, {"D20.DAT"}, {"R20.PRN"}},
    {"80", 1, {"D80.DAT"}, {"R80.PRN"}},
    {"line", 1, {"LINE.DAT"}, {"LINE.DAT"}},
    {"4x20", 4, {"C1.DAT", "C2.DAT", "C3.DAT", "C4.DAT"}, {"RC1.PRN", "RC2.PRN", "RC3.PRN", "RC4.PRN"}},
    // 50,000 short sessions, each of its own subject (no report of it for the pdf).
    {"groups", 1, {"G50K.DAT"}, {}},
};

// A command's options before --jobs and its inputs; "%o" stands for its
// output, named OUT-<case><extension>.
struct Command {
  const char* name;
  std::vector<std::string> options;
  const char* extension;
  bool readsReports;
};
// The workbook's intervals in one bin of an hour a session: a sheet holds
// fewer rows than the intervals of 20 MB of data.
const Command kCommands[] = {
    {"report", {"report", "--spec", "SPEC.DOC", "-o", "%o"}, ".PRN", false},
    {"print", {"print", "--spec", "SPEC.DOC", "--printer", "%o"}, ".TXT", false},
    {"merge", {"merge", "-o", "%o"}, ".DAT", false},
    {"check", {"check", "--spec", "SPEC.DOC"}, "", false},
    {"export_csv", {"export", "--spec", "SPEC.DOC", "--format", "csv", "-o", "%o"}, "", false},
    {"export_xlsx", {"export", "--spec", "SPEC.DOC", "--format", "xlsx", "--bin", "3600", "-o", "%o"}, ".xlsx", false},
    {"pdf", {"pdf", "-o", "%o"}, ".pdf", true},
    {"plot", {"plot", "--spec", "SPEC.DOC", "-o", "%o"}, ".pdf", false},
    // The forms that keep groups: a row of a table a group, behaviour and
    // measure, and a dot a session.
    {"summary_by_subject", {"summary", "--spec", "SPEC.DOC", "--by", "subject", "-o", "%o"}, "", false},
    {"summary_by_subject_text", {"summary", "--spec", "SPEC.DOC", "--by", "subject"}, "", false},
    {"summary_by_subject_xlsx",
     {"summary", "--spec", "SPEC.DOC", "--by", "subject", "--measure", "total_s", "--measure", "frequency", "-o", "%o"},
     ".xlsx",
     false},
    {"plot_by_condition", {"plot", "--spec", "SPEC.DOC", "--by", "condition", "-o", "%o"}, ".pdf", false},
    {"plot_by_condition_png",
     {"plot", "--spec", "SPEC.DOC", "--by", "condition", "--format", "png", "-o", "%o"},
     "",
     false},
};

// The four runs of a command go at once, each a child of its own: a child's
// peak memory is its own whatever runs beside it, and no time is taken from
// these runs. Each output is removed once measured.
void BM_PeakMemory(benchmark::State& state, const Command& command) {
  BigFiles& files = Big();
  if (command.readsReports && !files.MakeReports()) {
    state.SkipWithError("the report command made no reports of the data");
    return;
  }
  const std::string& dir = files.dir.path;
  constexpr size_t kCount = std::size(kCases);
  std::array<ChildRun, kCount> runs;
  ChildRun atRest;
  for (auto _ : state) {
    atRest = RunChild(dir, {VIGILON_BINARY, "--version"});
    std::vector<std::thread> threads;
    for (size_t c = 0; c < kCount; ++c)
      threads.emplace_back([&, c] {
        const MemoryCase& run = kCases[c];
        const std::string out = std::string("OUT-") + run.name + command.extension;
        std::vector<std::string> argv = {VIGILON_BINARY};
        for (const std::string& option : command.options) argv.push_back(option == "%o" ? out : option);
        argv.insert(argv.end(), {"--jobs", std::to_string(run.jobs), "--quiet"});
        const auto& inputs = command.readsReports ? run.reports : run.data;
        if (inputs.empty()) return;  // not a case of this command
        argv.insert(argv.end(), inputs.begin(), inputs.end());
        std::error_code ignored;
        std::filesystem::remove_all(dir + "/" + out, ignored);
        runs[c] = RunChild(dir, argv, "", kAddressSpaceCap);
        std::filesystem::remove_all(dir + "/" + out, ignored);
      });
    for (std::thread& thread : threads) thread.join();
    double slowest = 0;
    for (const ChildRun& run : runs) slowest = std::max(slowest, run.seconds);
    state.SetIterationTime(slowest);
  }
  if (!atRest.ok) {
    state.SkipWithError("--version did not end normally");
    return;
  }
  KeepFigure("memory/at_rest_MB", atRest.peakMegabytes);
  state.counters["at_rest_MB"] = atRest.peakMegabytes;
  for (size_t c = 0; c < kCount; ++c) {
    if ((command.readsReports ? kCases[c].reports : kCases[c].data).empty()) continue;
    // The largest input of the case: what a merge holds whole, as job 2 does.
    std::uintmax_t largest = 0;
    for (const std::string& file : kCases[c].data)
      largest = std::max(largest, std::filesystem::file_size(Big().dir.path + "/" + file));
    KeepFigure(std::string("memory/largest_input/") + kCases[c].name + "_MB", static_cast<double>(largest) / (1 << 20));
    const std::string name = std::string("memory/") + command.name + "/" + kCases[c].name;
    KeepFigure(name + "/peak_MB", runs[c].peakMegabytes);
    KeepFigure(name + "/status", runs[c].status);
    state.counters[std::string("peak_") + kCases[c].name + "_MB"] = runs[c].peakMegabytes;
    if (!runs[c].ok) state.counters[std::string("status_") + kCases[c].name] = runs[c].status;
  }
}

const bool kRegistered = [] {
  for (const Command& command : kCommands)
    benchmark::RegisterBenchmark((std::string("BM_PeakMemory/") + command.name).c_str(), BM_PeakMemory, command)
        ->Unit(benchmark::kSecond)
        ->UseManualTime()
        ->Iterations(1);
  return true;
}();

}  // namespace

}  // namespace vigilon::bench
