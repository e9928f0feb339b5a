// PDF pages per second: the job 3 report of the generated 20 MB data file
// of the other benchmarks, made by the real binary once,
// then drawn as forms; and session plots of 35 behaviours by 120 intervals.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bench/data_files.h"
#include "render/form_pdf.h"
#include "render/session_plot.h"

namespace {

// Times the two PDF writers inside the benchmark's own process, with their output counted or
// dropped by a callback instead of written to disk. The first benchmark gives FormPdf report text
// that a child run of the program made beforehand; the second gives SessionPlotPdf one synthetic
// session over and over. In both, an iteration builds a new writer, calls Add and then Finish, and
// the page rate multiplies the work of one iteration by the number of iterations.
constexpr size_t kDataBytes = 20 * 1024 * 1024;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The report of the generated 20 MB data file, as job 3 writes it.
struct Report {
  std::string bytes;
  Report() {
    vigilon::bench::ScratchDir dir;
    vigilon::bench::WriteSpecFile(dir.path + "/S.DOC");
    vigilon::bench::WriteDataFile(dir.path + "/D.DAT", kDataBytes, 7);
    // The temporary stream is destroyed at the end of this statement, so the keys are flushed and
    // closed before the child opens them.
    std::ofstream(dir.path + "/keys", std::ios::binary) << "3\rY\r3\rS.DOC\r\r\rN\rD.DAT\r\rR.TXT\r\rQ";
    // A failed cd or a failed run both give a nonzero status; bytes then stays empty, which the
    // benchmark takes as its sign to skip.
    std::string command = "cd '" + dir.path + "' && " VIGILON_BINARY " --keys keys >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) bytes = ReadAll(dir.path + "/R.TXT");
  }
};

void BM_ReportOf20MegabytesToPdf(benchmark::State& state) {
  // Static, so the report is made on the first call, before the timed loop, and kept if the
  // framework calls the function again.
  static Report report;
  if (report.bytes.empty()) {
    state.SkipWithError("job 3 made no report");
    return;
  }
  int pages = 0;
  size_t pdfBytes = 0;
  for (auto _ : state) {
    // Set back to zero each time, so that pdf_MB is the size of one document and not the sum over
    // the iterations.
    pdfBytes = 0;
    vigilon::render::FormPdf pdf(vigilon::render::Paper::Letter, "R.TXT",
                                 [&](const char*, size_t size) { pdfBytes += size; });
    pdf.Add(report.bytes);
    pdf.Finish();
    pages = pdf.Pages();
  }
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] = benchmark::Counter(
      static_cast<double>(pages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["report_MB"] = static_cast<double>(report.bytes.size()) / (1024.0 * 1024.0);
  state.counters["pdf_MB"] = static_cast<double>(pdfBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ReportOf20MegabytesToPdf)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

void BM_SessionPlotsToPdf(benchmark::State& state) {
  using namespace vigilon;
  StudyParameters study;
  study.behaviourCount = 35;
  study.specFormat = 2;
  // Behaviours count from 1, so slot 0 goes unused; hence the 36 and 121 elements below for 35
  // behaviours and 120 intervals.
  for (int b = 1; b <= 35; ++b) study.behaviourDescriptions[static_cast<size_t>(b)] = "BEHAVIOUR " + std::to_string(b);
  SessionRecord record;
  record.subjectName = "RAT01";
  record.testLengthMinutes = 120;
  record.accumulationIntervalSeconds = 60;
  DataFileState file;
  file.intervals = 120;
  record.frequencies.assign(36, 5.0f);
  record.intervalSeconds.assign(36, std::vector<float>(121, 0.0f));
  // The fixed seed gives every run the same plots. A remainder of 0 to 6000 divided by 100 gives
  // 0.00 to 60.00 seconds, which fits the 60-second interval.
  std::mt19937 random(3);
  for (int b = 1; b <= 35; ++b)
    for (int i = 1; i <= 120; ++i)
      record.intervalSeconds[static_cast<size_t>(b)][static_cast<size_t>(i)] =
          static_cast<float>(random() % 6001) / 100;
  constexpr int kSessions = 50;
  for (auto _ : state) {
    render::SessionPlotPdf pdf("D.DAT", [](const char*, size_t) {});
    for (int s = 0; s < kSessions; ++s) pdf.Add({study, record, file, false});
    pdf.Finish();
  }
  state.counters["pages_per_s"] = benchmark::Counter(
      static_cast<double>(kSessions) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SessionPlotsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
