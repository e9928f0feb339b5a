// Real printer faults and signals on the real binary: a printer command that
// fails, a FIFO nobody reads, signals while a printer write is blocked.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <thread>

#include "tests/binary_run.h"
#include "tests/study_files.h"

namespace vigilon::testing {
namespace {

// Job 1 on SPEC.DOC and DATA.DAT, every record reported without stopping;
// the sequence question's answer comes after it.
const std::string kJob1 = "1\rY\r1\r\r\rN\rDATA.DAT\r\r";

std::string Session(int k) { return Record(Header("RAT0" + std::to_string(k)), 2, 30, k); }

// The printout of sessions from..to on a file printer, which streams.
std::string FilePrintout(const std::string& data) {
  BinaryRun run = RunBinary(kJob1 + "\r", {{"SPEC.DOC", kSpec2}, {"DATA.DAT", data}}, "--printer LPT1.TXT");
  EXPECT_EQ(run.status, 0) << run.err;
  return run.files["LPT1.TXT"];
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The process's state letter from /proc (S: asleep in a wait), or 0.
char ProcessState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() ? text[paren + 2] : 0;
}

// A run whose printer counts as not ready after `seconds` with nothing taken.
RunSetup PrinterTimeout(const std::string& seconds) {
  RunSetup setup;
  setup.environment = {"VIGILON_PRINTER_TIMEOUT=" + seconds};
  return setup;
}

TEST(PrinterCommand, EachSessionIsOneJobAndAFailedRunIsSentAgainWhole) {
  const std::string data = Session(1) + Session(2) + Session(3);
  // Run 2 reads a little, complains and fails; every other run keeps its job.
  const std::string flaky =
      "n=$(cat count 2>/dev/null || echo 0); n=$((n + 1)); echo $n > count\n"
      "if [ $n -eq 2 ]; then head -c 100 > /dev/null; echo \"flaky: paper jam on run $n\" >&2; exit 4; fi\n"
      "cat > job.$n\n";
  BinaryRun run =
      RunBinary(kJob1 + "\r\r", {{"SPEC.DOC", kSpec2}, {"DATA.DAT", data}, {"flaky", flaky}}, "--printer '|sh flaky'");
  EXPECT_EQ(run.status, 0) << run.err;
  bool stopShown = false;
  for (const LoggedScreen& screen : run.screens) stopShown = stopShown || screen.Shows("PRINTER NOT READY.");
  EXPECT_TRUE(stopShown);
  // Runs 1, 3 and 4 hold the three sessions' reports, in order, each whole.
  for (int k = 1; k <= 3; ++k) {
    const std::string job = run.files["job." + std::to_string(k == 1 ? 1 : k + 1)];
    EXPECT_EQ(job, FilePrintout(Session(k))) << "session " << k;
  }
  EXPECT_EQ(run.files.count("job.2"), 0u);
  EXPECT_EQ(run.files["count"], "4\n");
  EXPECT_TRUE(Contains(run.err, "the printer command 'sh flaky' failed (exit status 4)")) << run.err;
  EXPECT_TRUE(Contains(run.err, "  flaky: paper jam on run 2")) << run.err;
  EXPECT_TRUE(Contains(run.err, "3 print jobs printed by 'sh flaky'")) << run.err;
  EXPECT_FALSE(Contains(run.err, "never printed")) << run.err;
}

TEST(PrinterCommand, SequenceSectionIsAJobOfItsOwn) {
  const std::string data = Record(kHeader40) + "01 1\r\n2 2\r\n";
  BinaryRun run = RunBinary(kJob1 + "Y\r", {{"SPEC.DOC", kSpec2}, {"DATA.DAT", data}, {"keep", "cat > job.$$\n"}},
                            "--printer '|sh keep'");
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> jobs;
  for (const auto& [name, content] : run.files)
    if (name.rfind("job.", 0) == 0) jobs.push_back(content);
  ASSERT_EQ(jobs.size(), 2u);
  // Which is which by content: a report starts with its header, the section with its title.
  if (!Contains(jobs[0], "SUBJECT NAME:")) std::swap(jobs[0], jobs[1]);
  EXPECT_EQ(jobs[0].rfind("   SUBJECT NAME: RAT01", 0), 0u);
  EXPECT_EQ(jobs[1].rfind("   BEHAVIOR SEQUENCE DATA\r\n", 0), 0u);
  EXPECT_EQ(std::count(jobs[1].begin(), jobs[1].end(), '\n'), 66);
}

TEST(PrinterCommand, AJobNeverPrintedIsToldAndEndsNonZero) {
  LiveRun live({{"SPEC.DOC", kSpec2}, {"DATA.DAT", Session(1)}},
               "--printer '|cat > /dev/null; echo \"lp: no such queue\" >&2; exit 1'");
  live.Type(kJob1);
  ASSERT_TRUE(live.WaitFor("PRINTER NOT READY.", 5000));
  live.Type("\r");  // tried again: fails again
  ASSERT_TRUE(live.WaitFor(
      [&] {
        const std::string log = live.ScreenLog();
        return log.find("PRINTER NOT READY.") != log.rfind("PRINTER NOT READY.");
      },
      5000));
  live.Signal(SIGINT);
  BinaryRun run = live.Finish();
  EXPECT_EQ(run.status, 130);
  EXPECT_TRUE(
      Contains(run.err, "failed (exit status 1); the end of its error output:\nvigilon-support:   lp: no such queue"))
      << run.err;
  EXPECT_TRUE(Contains(run.err, "1 print job never printed")) << run.err;
  EXPECT_FALSE(Contains(run.err, "printed output went to")) << run.err;
}

TEST(PrinterCommand, ACommandThatTakesNothingTimesOut) {
  LiveRun live({{"SPEC.DOC", kSpec2}, {"DATA.DAT", Session(1)}}, "--printer '|sleep 60'", PrinterTimeout("0.3"));
  live.Type(kJob1);
  EXPECT_TRUE(live.WaitFor("PRINTER NOT READY.", 5000));
  BinaryRun run = live.Finish();
  EXPECT_EQ(run.status, 3);  // the keys ran out at the printer stop
  EXPECT_TRUE(Contains(run.err, "the printer command 'sleep 60' failed (no answer for 300 ms)")) << run.err;
  EXPECT_TRUE(Contains(run.err, "1 print job never printed")) << run.err;
}

TEST(PrinterTarget, AnUnusableTargetIsRefusedBeforeTheMenu) {
  struct Case {
    std::string target, message;
  };
  for (const Case& c :
       {Case{"'|no-such-printer-command -d x'", "the printer command 'no-such-printer-command -d x' names no program"},
        Case{"'|/nonexistent/bin/lp'", "names no program"},
        Case{"'|./notes.txt'", "names no program"},  // not executable
        Case{"/nonexistent/lpt", "the printer's folder '/nonexistent' does not exist"}}) {
    BinaryRun run = RunBinary(kJob1, {{"notes.txt", "x"}}, "--printer " + c.target);
    EXPECT_EQ(run.status, 2) << c.target;
    EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
    EXPECT_EQ(run.out, "") << c.target;  // no menu was shown
  }
}

TEST(PrinterTarget, OutputThatWentNowhereIsNotSaidToHaveGone) {
  // /dev/full opens but takes nothing.
  BinaryRun run = RunBinary(kJob1, {{"SPEC.DOC", kSpec2}, {"DATA.DAT", Session(1)}}, "--printer /dev/full");
  EXPECT_EQ(run.status, 3);  // the keys ran out at the printer stop
  EXPECT_TRUE(run.screens.back().Shows("PRINTER NOT READY."));
  EXPECT_FALSE(Contains(run.err, "printed output went to")) << run.err;
}

// A FIFO as the printer, made in the run's folder.
void MakeFifo(LiveRun& live) { ASSERT_EQ(mkfifo((live.WorkDir() + "/LPT").c_str(), 0644), 0); }

TEST(PrinterFifo, NobodyReadingIsThePrinterStopUntilAReaderComes) {
  const std::string data = Session(1) + Session(2);
  LiveRun live({{"SPEC.DOC", kSpec2}, {"DATA.DAT", data}}, "--printer LPT", PrinterTimeout("0.3"));
  MakeFifo(live);
  live.Type(kJob1);
  ASSERT_TRUE(live.WaitFor("PRINTER NOT READY.", 5000));
  std::string printed;
  std::thread reader([&] {
    int fd = open((live.WorkDir() + "/LPT").c_str(), O_RDONLY);
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) printed.append(buffer, static_cast<size_t>(got));
    close(fd);
  });
  live.Type("\r\r");  // the printer is ready now; then the sequence question
  BinaryRun run = live.Finish();
  reader.join();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(printed, FilePrintout(data));
}

TEST(PrinterFifo, TerminationSignalsEndABlockedWrite) {
  std::string data;
  for (int k = 0; k < 80; ++k) data += Session(1);  // more than a pipe holds
  const std::string expected = FilePrintout(data);
  ASSERT_GT(expected.size(), 100000u);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    LiveRun live({{"SPEC.DOC", kSpec2}, {"DATA.DAT", data}}, "--printer LPT");
    MakeFifo(live);
    // A reader that never reads: the pipe fills and the write blocks.
    int fd = open((live.WorkDir() + "/LPT").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // A writer of the test's own, never written with: once it cannot write,
    // the pipe is full and the program's write must wait.
    const int probe = open((live.WorkDir() + "/LPT").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(probe, 0);
    live.Type(kJob1);
    const auto blocked = [&] {
      pollfd room{probe, POLLOUT, 0};
      return poll(&room, 1, 0) == 0 && ProcessState(live.Pid()) == 'S';
    };
    ASSERT_TRUE(live.WaitFor(blocked, 20000))
        << strsignal(signal) << ": the printer's pipe never filled with the program waiting on it";
    EXPECT_FALSE(live.Exited(0));
    live.Signal(signal);
    EXPECT_TRUE(live.Exited(1000)) << strsignal(signal);
    BinaryRun run = live.Finish();
    close(probe);
    EXPECT_EQ(run.status, 130) << strsignal(signal);
    // All that the program wrote, now that it has ended.
    int held = 0;
    ioctl(fd, FIONREAD, &held);
    ASSERT_GT(held, 0) << strsignal(signal);
    std::string printed(static_cast<size_t>(held), '\0');
    ASSERT_EQ(read(fd, printed.data(), printed.size()), held);
    close(fd);
    EXPECT_EQ(printed, expected.substr(0, printed.size())) << strsignal(signal);
    EXPECT_EQ(printed.substr(printed.size() - 2), "\r\n") << strsignal(signal);
  }
}

}  // namespace
}  // namespace vigilon::testing
