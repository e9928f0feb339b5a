// The pdf and plot commands against what a real system does to them: few
// descriptors, large inputs, signals while they draw, texts of a megabyte,
// a disk that fills, report files with an end-of-file mark inside; and the
// time budget as the user sees it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "render/session_plot.h"
#include "tests/binary_run.h"
#include "tests/command_run.h"
#include "tests/form_area.h"
#include "tests/poppler.h"
#include "tests/study_files.h"

namespace vigilon::testing {
namespace {

struct ChildSetup {
  std::vector<std::string> args;
  long openFiles = -1;    // RLIMIT_NOFILE
  long cpuSeconds = 120;  // RLIMIT_CPU: a run that goes on is killed
  int signal = 0;         // sent once the child has worked signalAfter seconds
  double signalAfter = 0.25;
};

struct ChildResult {
  int status = -1;  // the exit status; -N when ended by signal N
  std::string err;
  long peakKb = 0;         // the child's largest resident size
  double afterSignal = 0;  // seconds from the signal to the child's end
};

// The binary in `dir` with the setup's limits, standard error kept.
ChildResult RunChild(const std::string& dir, const ChildSetup& setup) {
  const std::string errPath = dir + "/.stderr";
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err, 2);
    close(err);
    close(null);
    if (setup.openFiles >= 0) {
      rlimit limit{static_cast<rlim_t>(setup.openFiles), static_cast<rlim_t>(setup.openFiles)};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    rlimit cpu{static_cast<rlim_t>(setup.cpuSeconds), static_cast<rlim_t>(setup.cpuSeconds)};
    setrlimit(RLIMIT_CPU, &cpu);
    std::vector<char*> argv{const_cast<char*>(VIGILON_BINARY)};
    for (const auto& arg : setup.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(VIGILON_BINARY, argv.data());
    _exit(127);
  }
  int raw = 0;
  if (setup.signal) {
    // The child's processor time (all its threads) from /proc.
    auto ticks = [child] {
      std::ifstream in("/proc/" + std::to_string(child) + "/stat");
      std::string text((std::istreambuf_iterator<char>(in)), {});
      std::istringstream fields(text.substr(text.rfind(')') + 2));
      std::string field;
      long utime = 0, stime = 0;
      for (int k = 3; k <= 15 && fields >> field; ++k) {
        if (k == 14) utime = std::stol(field);
        if (k == 15) stime = std::stol(field);
      }
      return utime + stime;
    };
    const auto due = static_cast<long>(setup.signalAfter * static_cast<double>(sysconf(_SC_CLK_TCK)));
    while (waitpid(child, &raw, WNOHANG) == 0 && ticks() < due) usleep(2000);
    kill(child, setup.signal);
  }
  const auto signalled = std::chrono::steady_clock::now();
  rusage usage{};
  wait4(child, &raw, 0, &usage);
  ChildResult result;
  result.afterSignal = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
  result.peakKb = usage.ru_maxrss;
  result.err = ReadFileBytes(errPath);
  return result;
}

// Every name in the folder and below it but the test's own files.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : CollectFiles(dir))
    if (name != ".stderr") names.insert(name);
  std::string folders = Capture("cd '" + dir + "' && find . -mindepth 1 -type d");
  for (size_t start = 0, end; (end = folders.find('\n', start)) != std::string::npos; start = end + 1)
    names.insert(folders.substr(start + 2, end - start - 2) + "/");
  return names;
}

// A study of `behaviours` whose first description is `firstName`.
std::string Spec(int behaviours, const std::string& firstName = "B1") {
  std::string text = std::to_string(behaviours) + "\r\n" + firstName + "\r\n";
  for (int b = 2; b <= behaviours; ++b) text += "B" + std::to_string(b) + "\r\n";
  return text + "30\r\n60\r\n1\r\n1\r\nSALINE\r\nGRAMS\r\nSEX\r\nMALE\r\n";
}

// `sessions` records of `behaviours` over `minutes` minutes at one-minute
// intervals.
std::string Sessions(int sessions, int behaviours, int minutes) {
  char length[8], subject[8];
  std::snprintf(length, sizeof length, "%03d", minutes);
  std::string data;
  for (int s = 0; s < sessions; ++s) {
    std::snprintf(subject, sizeof subject, "R%04d", s % 10000);
    data += Record(Header(subject, length, "060"), behaviours, minutes, s % 7 + 1);
  }
  return data;
}

// 66-line forms: "FORM f LINE l", CR LF.
std::string Forms(int forms) {
  std::string text;
  for (int f = 1; f <= forms; ++f)
    for (int l = 1; l <= 66; ++l) text += "FORM " + std::to_string(f) + " LINE " + std::to_string(l) + "\r\n";
  return text;
}

TEST(DrawingLimits, EveryOutputIsClosedOnceCompleteSoThousandsFitInSixtyFourDescriptors) {
  SmallDisk disk(128 << 20);  // no syncing to wait for
  ASSERT_TRUE(disk.Mounted());
  struct Case {
    const char* what;
    std::vector<std::string> args;
    size_t outputs;
  };
  std::vector<std::string> reports{"pdf", "--jobs", "4"};
  for (int r = 1; r <= 5000; ++r) {
    reports.push_back("R" + std::to_string(r) + ".PRN");
    WriteFileBytes(disk.Path() + "/" + reports.back(), "REPORT " + std::to_string(r) + "\r\n");
  }
  WriteFileBytes(disk.Path() + "/SPEC.DOC", kSpec2);
  WriteFileBytes(disk.Path() + "/D.DAT", Sessions(300, 2, 2));
  for (const Case& c :
       {Case{"5000 PDFs beside their reports", reports, 10002},
        Case{"300 SVG images", {"plot", "--format", "svg", "--jobs", "4", "-o", "IMG", "D.DAT"}, 10303}}) {
    ChildResult run = RunChild(disk.Path(), {c.args, 64});
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err.substr(0, 2000);
    std::set<std::string> names = Names(disk.Path());
    EXPECT_EQ(names.size(), c.outputs) << c.what;  // the inputs, the outputs, nothing hidden
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.find("/.") != n.npos || n[0] == '.'; }),
              0);
  }
  EXPECT_EQ(PdfInfo(disk.Path() + "/R4999.PRN.pdf")["Pages"], "1");
  EXPECT_EQ(ReadFileBytes(disk.Path() + "/IMG/D.DAT-0300.svg").rfind("<?xml", 0), 0u);
}

TEST(DrawingLimits, MemoryStaysWithinBoundsWhateverTheSizeOfTheInput) {
  TempDir dir;
  // One session of 35 behaviours by 32,760 one-second intervals, and a
  // report of 24 MB in long lines.
  std::string wide = Spec(35);
  dir.Write("SPEC.DOC", wide);
  dir.Write("D.DAT", Record(Header("RAT01", "546", "001"), 35, 32760));
  std::string line(100000, 'X');
  std::string report;
  for (int l = 0; l < 240; ++l) report += line + "\r\n";
  dir.Write("R.PRN", report);
  [[maybe_unused]] const long rest = RunChild(dir.path, {{"--version"}}).peakKb;
  struct Case {
    std::vector<std::string> args;
    const char* output;
  };
  for (const Case& c : {Case{{"plot", "-o", "W.pdf", "D.DAT"}, "W.pdf"},
                        Case{{"plot", "--format", "svg", "-o", "SVG", "D.DAT"}, "SVG/D.DAT-0001.svg"},
                        Case{{"pdf", "-o", "R.pdf", "R.PRN"}, "R.pdf"}}) {
    ChildResult run = RunChild(dir.path, {c.args});
    EXPECT_EQ(run.status, 0) << c.output << "\n" << run.err;
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's own memory would be counted
    EXPECT_LE(run.peakKb - rest, 32 * 1024) << c.output << ": at rest " << rest << " KB";
#endif
    EXPECT_GT(ReadFileBytes(dir.path + "/" + c.output).size(), 1000u) << c.output;
  }
  EXPECT_EQ(PdfInfo(dir.path + "/R.pdf")["Pages"], "4");
}

TEST(DrawingInterrupts, ASignalWhileDrawingEndsTheRunInOrderWithNothingLeft) {
  TempDir dir;
  dir.Write("SPEC.DOC", Spec(9));
  dir.Write("D.DAT", Sessions(4000, 9, 60));
  dir.Write("R.PRN", Forms(8000));
  const std::set<std::string> before = Names(dir.path);
  struct Case {
    std::vector<std::string> args;
    int signal;
  };
  for (const Case& c : {Case{{"pdf", "-o", "OUT.pdf", "R.PRN"}, SIGINT}, Case{{"pdf", "R.PRN"}, SIGTERM},
                        Case{{"plot", "-o", "OUT.pdf", "D.DAT"}, SIGTERM}, Case{{"plot", "D.DAT"}, SIGINT},
                        Case{{"plot", "--format", "png", "-o", "IMG", "D.DAT"}, SIGINT}}) {
    ChildResult run = RunChild(dir.path, {c.args, -1, 120, c.signal});
    EXPECT_EQ(run.status, 130) << c.args[0] << " " << c.args[1] << "\n" << run.err;
    EXPECT_EQ(Names(dir.path), before) << c.args[0] << " " << c.args[1];
  }
}

// summary's long work after the files are read (many groups: the tables
// made, written) notices a signal too: at every point it ends with exit
// status 130, the workbook it was to replace as it was, nothing new left.
TEST(SummaryInterrupts, ASignalAtAnyPointOfALongSummaryEndsItWithTheOldOutputKept) {
  TempDir dir;
  dir.Write("SPEC.DOC", Spec(9));
  dir.Write("D.DAT", Sessions(6000, 9, 60));
  dir.Write("S.xlsx", "the workbook of an earlier run");
  const std::set<std::string> before = Names(dir.path);
  for (const double after : {0.1, 0.8, 1.6}) {
    for (const char* output : {"S.xlsx", ""}) {
      SCOPED_TRACE(std::to_string(after) + " s " + output);
      std::vector<std::string> args{"summary", "--by", "subject", "D.DAT"};
      if (*output) args.insert(args.end(), {"--force", "-o", output});
      ChildResult run = RunChild(dir.path, {args, -1, 120, SIGTERM, after});
      EXPECT_EQ(run.status, 130) << run.err;
      EXPECT_LT(run.afterSignal, 3.0) << "seconds from the signal to the end";
      EXPECT_EQ(Names(dir.path), before);
      EXPECT_EQ(dir.Read("S.xlsx"), "the workbook of an earlier run");
    }
  }
}

// The workbook library packs its file in one long call that no signal
// stops: it runs in a child process, and a signal while it works ends the
// run at once, the earlier workbook kept. The signal goes when the child
// is there, the end is timed from it.
TEST(SummaryInterrupts, ASignalWhileTheWorkbookIsPackedEndsTheRunAtOnce) {
  TempDir dir;
  dir.Write("SPEC.DOC", Spec(9));
  dir.Write("D.DAT", Sessions(3000, 9, 60));
  dir.Write("S.xlsx", "the workbook of an earlier run");
  dir.Write("run.sh", "cd '" + dir.path +
                          "' || exit 9\n'" VIGILON_BINARY
                          "' summary --by subject --force -o S.xlsx D.DAT 2>ERR & run=$!\n"
                          "until pgrep -P $run >/dev/null; do\n"
                          "  kill -0 $run 2>/dev/null || { echo 'ended before packing'; exit 8; }\n"
                          "  sleep 0.01\n"
                          "done\n"
                          "start=$(date +%s%N); kill -TERM $run; wait $run; status=$?\n"
                          "echo $(( ($(date +%s%N) - start) / 1000000 )) > MS; exit $status\n");
  const int status = WEXITSTATUS(std::system(("bash '" + dir.path + "/run.sh'").c_str()));
  ASSERT_EQ(status, 130) << dir.Read("ERR");
  EXPECT_LT(std::stoi(dir.Read("MS")), 500) << "milliseconds from the signal to the end";
  EXPECT_EQ(dir.Read("S.xlsx"), "the workbook of an earlier run");
  EXPECT_EQ(Names(dir.path), (std::set<std::string>{"D.DAT", "ERR", "MS", "S.xlsx", "SPEC.DOC", "run.sh"}));
}

// The process packing the workbook killed from outside (as the kernel
// kills one out of memory): the run fails, saying so, and writes nothing
// of a workbook that may be cut short.
TEST(SummaryInterrupts, APackingProcessKilledFailsTheRunAndKeepsTheOldWorkbook) {
  TempDir dir;
  dir.Write("SPEC.DOC", Spec(9));
  dir.Write("D.DAT", Sessions(3000, 9, 60));
  dir.Write("S.xlsx", "the workbook of an earlier run");
  dir.Write("run.sh", "cd '" + dir.path +
                          "' || exit 9\n'" VIGILON_BINARY
                          "' summary --by subject --force -o S.xlsx D.DAT 2>ERR & run=$!\n"
                          "until child=$(pgrep -P $run); do\n"
                          "  kill -0 $run 2>/dev/null || { echo 'ended before packing'; exit 8; }\n"
                          "  sleep 0.01\n"
                          "done\n"
                          "kill -KILL $child; wait $run\n");
  const int status = WEXITSTATUS(std::system(("bash '" + dir.path + "/run.sh'").c_str()));
  ASSERT_EQ(status, 1) << dir.Read("ERR");
  EXPECT_NE(dir.Read("ERR").find("S.xlsx: cannot write the workbook: the process packing it ended with status 137"),
            std::string::npos)
      << dir.Read("ERR");
  EXPECT_EQ(dir.Read("S.xlsx"), "the workbook of an earlier run");
  EXPECT_EQ(Names(dir.path), (std::set<std::string>{"D.DAT", "ERR", "S.xlsx", "SPEC.DOC", "run.sh"}));
}

// A file put under the PDF printer's name while the run draws is never
// replaced: the run fails, the file stays (with --force it is replaced, as
// asked).
TEST(DrawingRaces, APdfPrinterFileMadeDuringTheRunIsKept) {
  TempDir dir;
  dir.Write("SPEC.DOC", Spec(9));
  dir.Write("D.DAT", Sessions(3000, 9, 60));
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "--force" : "without --force");
    std::remove((dir.path + "/new.pdf").c_str());
    dir.Write(
        "run.sh",
        "cd '" + dir.path + "' || exit 9\n'" VIGILON_BINARY "' print -q " + std::string(force ? "--force " : "") +
            "--printer new.pdf D.DAT 2>ERR & child=$!\n"
            "while [ \"$(cut -d' ' -f14 /proc/$child/stat 2>/dev/null || echo 100)\" -lt 30 ]; do sleep 0.01; done\n"
            "echo precious > new.pdf\nwait $child\n");
    const int status = WEXITSTATUS(std::system(("bash '" + dir.path + "/run.sh'").c_str()));
    if (force) {
      EXPECT_EQ(status, 0) << dir.Read("ERR");
      EXPECT_EQ(dir.Read("new.pdf").rfind("%PDF", 0), 0u);
    } else {
      EXPECT_EQ(status, 1) << dir.Read("ERR");
      EXPECT_EQ(dir.Read("new.pdf"), "precious\n");
      EXPECT_NE(dir.Read("ERR").find("new.pdf: another program made a file of this name during the run"),
                std::string::npos)
          << dir.Read("ERR");
    }
  }
}

TEST(DrawingTexts, TextsOfAMegabyteAreCutToWhatThePageShows) {
  // Half a minute of processor time is far more than either needs.
  TempDir dir;
  dir.Write("SPEC.DOC", Spec(3, std::string(1 << 20, 'N')));
  dir.Write("D.DAT", Sessions(1, 3, 10));
  dir.Write("R.PRN", "SHORT LINE\r\n" + std::string(2 << 20, 'W') + "\r\nLAST LINE\r\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"plot", "-o", "P.pdf", "D.DAT"},
                                               std::vector<std::string>{"pdf", "-o", "R.pdf", "R.PRN"}}) {
    ChildResult run = RunChild(dir.path, {args, -1, 30});
    EXPECT_EQ(run.status, 0) << args[0] << "\n" << run.err;
  }
  std::string plot = Capture("pdftotext '" + dir.path + "/P.pdf' -");
  size_t label = plot.find("1= N");
  ASSERT_NE(label, std::string::npos) << plot;
  std::string row = plot.substr(label, plot.find('\n', label) - label);
  EXPECT_LT(row.size(), 200u) << "the label is cut to its room";
  EXPECT_NE(row.find("\u2026"), std::string::npos) << row;
  std::string form = Capture("pdftotext -raw '" + dir.path + "/R.pdf' -");
  EXPECT_NE(form.find("SHORT LINE"), std::string::npos);
  EXPECT_NE(form.find("LAST LINE"), std::string::npos);
  EXPECT_EQ(std::count(form.begin(), form.end(), 'W'), 480) << "the long line, as far as a page can show it";
}

TEST(DrawingMessages, SummariesSayOnlyWhatHappened) {
  TempDir dir;
  dir.Write("SPEC.DOC", kSpec2);
  dir.Write("D.DAT", Sessions(2, 2, 2));
  dir.Write("A.PRN", Forms(3));
  dir.Write("A.TXT", Forms(1));
  // A PDF beside each report, and one report that failed.
  ChildResult run = RunChild(dir.path, {{"pdf", "--verbose", "A.PRN", "MISSING.PRN", "A.TXT"}});
  EXPECT_EQ(run.status, 1);
  const std::string pdf = ReadFileBytes(dir.path + "/A.PRN.pdf");
  const std::string other = ReadFileBytes(dir.path + "/A.TXT.pdf");
  EXPECT_EQ(PdfInfo(dir.path + "/A.PRN.pdf")["Pages"], "3");
  EXPECT_EQ(run.err,
            "vigilon-support pdf: MISSING.PRN: No such file or directory\n"
            "vigilon-support pdf: 3 files (1 failed), 0 sessions read, 0 reported, " +
                std::to_string(pdf.size() + other.size()) +
                " bytes written to 2 PDF files beside the reports (new), 4 pages\n");
  // An existing output is refused with the advice the command takes.
  dir.Write("OUT.pdf", "MINE");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"pdf", "-o", "OUT.pdf", "A.PRN"},
                                               std::vector<std::string>{"plot", "-o", "OUT.pdf", "D.DAT"}}) {
    run = RunChild(dir.path, {args});
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_EQ(run.err, "vigilon-support " + args[0] + ": OUT.pdf: the file exists (give --force to replace it)\n");
    EXPECT_EQ(ReadFileBytes(dir.path + "/OUT.pdf"), "MINE");
  }
}

TEST(DrawingDebris, AFailedWriteEndsTheFilesWorkAndLeavesNoneOfItsImages) {
  SmallDisk disk(512 << 10);
  ASSERT_TRUE(disk.Mounted());
  TempDir dir;
  dir.Write("SPEC.DOC", kSpec2);
  dir.Write("A.DAT", Sessions(60, 2, 10));  // images far beyond the disk
  dir.Write("B.DAT", Sessions(1, 2, 10));   // one image, which fits once A's are gone
  ChildResult run =
      RunChild(dir.path,
               {{"plot", "--verbose", "--format", "png", "--jobs", "1", "-o", disk.Path() + "/IMG", "A.DAT", "B.DAT"}});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("2 files (1 failed), "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" read, 1 reported, "), std::string::npos) << run.err;
  EXPECT_EQ(Names(disk.Path()), (std::set<std::string>{"IMG/", "IMG/B.DAT-0001.png"}));
  // A folder the run made and kept nothing in is removed.
  run = RunChild(dir.path, {{"plot", "--format", "svg", "-o", "NEW", "MISSING.DAT"}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Names(dir.path), (std::set<std::string>{"A.DAT", "B.DAT", "SPEC.DOC"}));
}

TEST(DrawingReports, AMarkBeforeTheEndIsToldAndSkippedAndTheReportReadToItsEnd) {
  const std::string forms = Forms(3);
  const size_t middle = forms.find("FORM 2 LINE 1\r\n");
  struct Case {
    std::string bytes;
    std::string note;
  };
  for (const Case& c : {Case{forms.substr(0, middle) + "\x1a" + forms.substr(middle) + "\x1a\x1a",
                             "vigilon-support pdf: R.PRN: byte " + std::to_string(middle) +
                                 ": an end-of-file mark before the end of the file, skipped\n"},
                        Case{forms + "\x1a", ""}}) {
    TempDir dir;
    dir.Write("R.PRN", c.bytes);
    for (const char* output : {"-oOUT.pdf", "--quiet"}) {
      ChildResult run = RunChild(dir.path, {{"pdf", "--paper", "letter", output, "R.PRN"}});
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err.substr(0, c.note.size()), c.note);
      if (c.note.empty()) {
        EXPECT_EQ(run.err.find("mark"), std::string::npos) << run.err;
      }
    }
    for (const char* pdf : {"/OUT.pdf", "/R.PRN.pdf"})
      EXPECT_EQ(FormsIn(dir.path + pdf, render::Paper::Letter), ReportForms(forms)) << pdf;
  }
}

// A study of `behaviours` and one session of `intervals` whose seconds come
// from `value(b, i)`, drawn as a PNG.
struct OneSession {
  StudyParameters study;
  SessionRecord record;
  DataFileState file;
  OneSession(int behaviours, int intervals, float minutes, const std::function<float(int, int)>& value) {
    study.behaviourCount = static_cast<Whole>(behaviours);
    study.specFormat = 1;
    for (int b = 1; b <= behaviours; ++b) study.behaviourDescriptions[static_cast<size_t>(b)] = "B" + std::to_string(b);
    record.subjectName = "RAT07";
    record.observerId = "ABC";
    record.testLengthMinutes = minutes;
    record.accumulationIntervalSeconds = minutes * 60 / static_cast<float>(intervals);
    file.intervals = static_cast<Whole>(intervals);
    record.frequencies.assign(static_cast<size_t>(behaviours) + 1, 1.0f);
    record.totalSeconds.assign(static_cast<size_t>(behaviours) + 1, 0.0f);
    record.intervalSeconds.assign(static_cast<size_t>(behaviours) + 1,
                                  std::vector<float>(static_cast<size_t>(intervals) + 1, 0.0f));
    for (int b = 1; b <= behaviours; ++b)
      for (int i = 1; i <= intervals; ++i)
        record.intervalSeconds[static_cast<size_t>(b)][static_cast<size_t>(i)] = value(b, i);
  }
  render::SessionPlotInput Input() const { return {study, record, file, false}; }
};

TEST(SessionPlotBudget, ABarIsItsTotalsShareOfTheTestNotOfTheLongestTotal) {
  // A 10-minute test in ten intervals: totals 60, 150, 0 and 300 seconds;
  // none fills the test.
  const float perInterval[] = {0, 6, 15, 0, 30};
  OneSession s(4, 10, 10, [&](int b, int) { return perInterval[b]; });
  constexpr double kScale = 2;
  Image png = PngImage(render::SessionPlotImage(s.Input(), render::ImageFormat::Png, kScale));
  const auto layout = render::LayOutSessionPlot(s.Input());
  // Along the middle of a bar's row, up to the white after its track: the
  // pixels of the bar's colour, and all of them.
  auto runs = [&](const render::Box& bar) {
    const int y = static_cast<int>((bar.y + bar.height / 2) * kScale);
    int filled = 0, whole = 0;
    for (int x = static_cast<int>(std::ceil(layout.budget.x * kScale)) + 1;; ++x, ++whole) {
      Pixel p = At(png.get(), x, y);
      if (p.r == 255 && p.g == 255 && p.b == 255) break;
      filled += std::abs(p.r - 0x21) < 24 && std::abs(p.g - 0x91) < 24 && std::abs(p.b - 0x8c) < 24;
    }
    return std::pair<double, double>(filled, whole);
  };
  const double expected[] = {0.1, 0.25, 0, 0.5};
  for (size_t b = 0; b < 4; ++b) {
    auto [filled, whole] = runs(layout.bars[b]);
    EXPECT_GT(whole, 800) << "the track runs the width of the budget";
    EXPECT_NEAR(filled / whole, expected[b], 0.01) << "behaviour " << b + 1;
  }
}

}  // namespace
}  // namespace vigilon::testing

#include <dirent.h>

#include "fuzz/fuzz_targets.h"

namespace vigilon::testing {
namespace {}  // namespace
}  // namespace vigilon::testing
