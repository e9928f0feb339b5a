// The printer paths under real faults, on the real binary: signals while a
// printer command works, printer files that are the run's own inputs, PDFs
// that exist, full disks and file-size limits, printer commands that fail,
// and what is told after the end.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fstream>
#include <thread>

#include "tests/binary_run.h"
#include "tests/command_run.h"
#include "tests/study_files.h"
#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

// Job 1 on SPEC.DOC and DATA.DAT, every record reported without stopping;
// the sequence question's answer comes after it.
const std::string kJob1 = "1\rY\r1\r\r\rN\rDATA.DAT\r\r";

std::string Session(int k) { return Record(Header("RAT0" + std::to_string(k)), 2, 30, k); }
std::string Sessions(int count) {
  std::string data;
  for (int k = 0; k < count; ++k) data += Session(1);
  return data;
}
// One session, then a sequence section of `entries` entries.
std::string WithSequence(int entries) {
  std::string data = Session(1) + "01 1\r\n";
  for (int e = 1; e < entries; ++e) data += "2\r\n" + std::to_string(e % 2 + 1) + "\r\n";
  return data;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
bool EndsWithLine(const std::string& text) { return text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0; }

// The printout of `data` to a printer file that takes everything.
std::string Printout(const std::string& data) {
  CommandResult run = RunCommand("print -q --printer P.TXT DATA.DAT", {{{"SPEC.DOC", kSpec2}, {"DATA.DAT", data}}});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.files["P.TXT"];
}

// Waits for a condition that the program brings about; false after 10 s.
bool Eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// The process exists and has not ended (a zombie has ended).
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text(std::istreambuf_iterator<char>(stat), {});
  size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] != 'Z';
}

// A pid a printer command wrote into a file, or 0.
pid_t PidIn(const std::string& text) { return static_cast<pid_t>(std::atol(text.c_str())); }
pid_t PidInFile(const std::string& path) { return PidIn(ReadFileBytes(path)); }

// A printer command that takes its job, then works on in a shell with a
// child of its own until it is ended; its shell's and its child's pids go
// to sh.pid and sleep.pid.
const std::string kBusy = "'|echo $$ > sh.pid; cat > /dev/null; sleep 60 & echo $! > sleep.pid; wait'";
// One that fails at once and leaves its child behind.
const std::string kFailsLeavingAChild = "'|cat > /dev/null; sleep 60 & echo $! > sleep.pid; echo $$ > sh.pid; exit 1'";

// A command of the real binary running in the background in a folder of
// its own, so that a test can wait for it to be busy and signal it.
class BackgroundCommand {
 public:
  BackgroundCommand(const std::map<std::string, std::string>& files, const std::string& args,
                    const std::vector<std::string>& environment = {}) {
    work_ = dir_.path + "/work";
    mkdir(work_.c_str(), 0755);
    for (const auto& [name, bytes] : files) WriteFileBytes(work_ + "/" + name, bytes);
    const std::string command =
        "cd '" + work_ + "' && exec " VIGILON_BINARY " " + args + " >../out 2>../err </dev/null";
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      for (const std::string& variable : environment) putenv(const_cast<char*>(variable.c_str()));
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~BackgroundCommand() {
    if (status_ == -1 && pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& WorkDir() const { return work_; }
  void Signal(int signal) { kill(pid_, signal); }
  // Waits for the end; the exit status, or -1 when it was killed by a signal.
  int Wait() {
    int raw = 0;
    waitpid(pid_, &raw, 0);
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -2;
    return status_;
  }
  std::string Err() const { return ReadFileBytes(dir_.path + "/err"); }
  std::map<std::string, std::string> Files() const { return CollectFiles(work_); }

 private:
  TempDir dir_;
  std::string work_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// The printer command's shell and its child (their pids in the run's
// files) have both ended.
void ExpectNothingLeftRunning(const std::map<std::string, std::string>& files, const std::string& label) {
  auto pid = [&](const char* name) { return files.count(name) ? PidIn(files.at(name)) : 0; };
  const pid_t shell = pid("sh.pid"), child = pid("sleep.pid");
  ASSERT_GT(shell, 0) << label;
  ASSERT_GT(child, 0) << label;
  EXPECT_TRUE(Eventually([&] { return !Running(shell) && !Running(child); })) << label << ": left running";
}

TEST(PrinterChildren, EveryWayOutOfPrintEndsTheCommandAndItsChildren) {
  struct Case {
    const char* label;
    std::string printer;
    int signal;  // sent once the command is busy; 0: none
    std::vector<std::string> environment;
    int status;
    const char* told;
  };
  const Case cases[] = {
      {"SIGTERM", kBusy, SIGTERM, {}, 130, "failed (ended when the program was interrupted)"},
      {"SIGINT", kBusy, SIGINT, {}, 130, "failed (ended when the program was interrupted)"},
      {"SIGHUP", kBusy, SIGHUP, {}, 130, "failed (ended when the program was interrupted)"},
      {"timeout", kBusy, 0, {"VIGILON_PRINTER_TIMEOUT=0.3"}, 1, "failed (no answer for 300 ms)"},
      {"failure", kFailsLeavingAChild, 0, {}, 1, "failed (exit status 1)"},
  };
  for (const Case& c : cases) {
    BackgroundCommand print({{"SPEC.DOC", kSpec2}, {"DATA.DAT", Session(1)}},
                            "print --printer " + c.printer + " DATA.DAT", c.environment);
    if (c.signal) {
      ASSERT_TRUE(Eventually([&] { return PidInFile(print.WorkDir() + "/sleep.pid") > 0; })) << c.label;
      print.Signal(c.signal);
    }
    EXPECT_EQ(print.Wait(), c.status) << c.label << "\n" << print.Err();
    EXPECT_TRUE(Contains(print.Err(), c.told)) << c.label << "\n" << print.Err();
    EXPECT_TRUE(Contains(print.Err(), "1 print job never printed")) << c.label << "\n" << print.Err();
    EXPECT_FALSE(Contains(print.Err(), "terminate called")) << c.label;
    ExpectNothingLeftRunning(print.Files(), c.label);
  }
}

TEST(PrinterChildren, TheMenusCommandIsEndedOnInterruptAndFailure) {
  struct Case {
    const char* label;
    std::string printer;
    int signal;
    int status;  // the failure's printer stop waits until the keys run out: 3
  };
  for (const Case& c : {Case{"SIGTERM", kBusy, SIGTERM, 130}, Case{"SIGHUP", kBusy, SIGHUP, 130},
                        Case{"failure", kFailsLeavingAChild, 0, 3}}) {
    LiveRun live({{"SPEC.DOC", kSpec2}, {"DATA.DAT", Session(1)}}, "--printer " + c.printer);
    live.Type(kJob1);
    if (c.signal) {
      ASSERT_TRUE(Eventually([&] { return PidInFile(live.WorkDir() + "/sleep.pid") > 0; })) << c.label;
      live.Signal(c.signal);
    } else {
      ASSERT_TRUE(live.WaitFor("PRINTER NOT READY.", 10000)) << c.label;
    }
    BinaryRun run = live.Finish();
    EXPECT_EQ(run.status, c.status) << c.label << "\n" << run.err;
    EXPECT_TRUE(Contains(run.err, "1 print job never printed")) << c.label << "\n" << run.err;
    ExpectNothingLeftRunning(run.files, c.label);
  }
}

TEST(PrinterFileIsAnInput, PrintRefusesItBeforeWritingAnything) {
  const std::map<std::string, std::string> files = {{"SPEC.DOC", kSpec2}, {"DATA.DAT", Session(1)}};
  struct Case {
    std::string printer, before, input;
  };
  for (const Case& c : {Case{"DATA.DAT", "", "DATA.DAT"}, Case{"./DATA.DAT", "", "DATA.DAT"},
                        Case{"HARD.DAT", "ln DATA.DAT HARD.DAT", "DATA.DAT"},
                        Case{"LINK.DAT", "ln -s DATA.DAT LINK.DAT", "DATA.DAT"}, Case{"SPEC.DOC", "", "SPEC.DOC"}}) {
    CommandResult run = RunCommand("print --printer " + c.printer + " DATA.DAT", {files, -1, c.before});
    EXPECT_EQ(run.status, 1) << c.printer;
    EXPECT_EQ(run.err, "vigilon-support print: the printer file '" + c.printer + "' is the same file as '" + c.input +
                           "', which this run reads\n");
    EXPECT_EQ(run.files["DATA.DAT"], files.at("DATA.DAT")) << c.printer;
    EXPECT_EQ(run.files["SPEC.DOC"], files.at("SPEC.DOC")) << c.printer;
  }
}

TEST(PrinterFileIsAnInput, TheMenuSaysTheNewFileIsAlsoBeingRead) {
  const std::map<std::string, std::string> files = {{"SPEC.DOC", kSpec2}, {"DATA.DAT", Session(1)}};
  // The printer file or the screen log is the data file or the spec file:
  // its opening fails where the job reads it, and the keys run out there.
  RunSetup ownLog;
  ownLog.screenLog = false;
  struct Case {
    std::string args;
    RunSetup setup;
    const char* question;  // the question whose answer opened it
  };
  for (const Case& c : {Case{"--printer DATA.DAT", {}, "NAME OF DATA FILE?"},
                        Case{"--printer SPEC.DOC", {}, "WHICH DRIVE IS THE SPEC FILE ON"},
                        Case{"--screen-log DATA.DAT", ownLog, "NAME OF DATA FILE?"}}) {
    BinaryRun run = RunBinary(kJob1, files, c.args, c.setup);
    EXPECT_EQ(run.status, 3) << c.args << "\n" << run.err;
    const std::string screen = run.out;
    EXPECT_TRUE(Contains(screen, "NEW FILE IS ALSO BEING READ.")) << c.args << "\n" << screen;
    EXPECT_TRUE(Contains(screen, c.question)) << c.args << "\n" << screen;
    EXPECT_EQ(run.files["SPEC.DOC"], files.at("SPEC.DOC")) << c.args;
    if (c.args.find("--printer") != std::string::npos) {
      EXPECT_EQ(run.files["DATA.DAT"], files.at("DATA.DAT")) << c.args;
    }
  }
}

TEST(PdfPrinterFile, AnExistingPdfIsRefusedAndReplacedOnlyWhenForced) {
  const std::map<std::string, std::string> files = {{"SPEC.DOC", kSpec2}, {"DATA.DAT", Session(1)}, {"old.pdf", "OLD"}};
  BinaryRun menu = RunBinary(kJob1, files, "--printer old.pdf");
  EXPECT_EQ(menu.status, 2);
  EXPECT_EQ(
      menu.err,
      "vigilon-support: the printer file 'old.pdf' exists, and a PDF cannot be appended to: print to a new name\n");
  EXPECT_EQ(menu.out, "");  // no menu was shown
  EXPECT_EQ(menu.files["old.pdf"], "OLD");

  CommandResult print = RunCommand("print --printer old.pdf DATA.DAT", {files});
  EXPECT_EQ(print.status, 2);
  EXPECT_EQ(print.err,
            "vigilon-support print: the printer file 'old.pdf' exists, and a PDF cannot be appended to "
            "(--force replaces it)\n");
  EXPECT_EQ(print.files["old.pdf"], "OLD");

  CommandResult forced = RunCommand("print --force --printer old.pdf DATA.DAT", {files});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.files["old.pdf"].rfind("%PDF-", 0), 0u);
}

TEST(PdfPrinterFile, APdfIsNeverUnderItsNameBeforeItIsWhole) {
  // A file-size limit below the PDF's size: the PDF fails while it is
  // written, and its name holds what it held before, or nothing.
  const std::map<std::string, std::string> files = {{"SPEC.DOC", kSpec2}, {"DATA.DAT", Sessions(3)}};
  struct Case {
    std::string args;
    bool old;
  };
  for (const Case& c : {Case{"print --verbose --printer new.pdf DATA.DAT", false},
                        Case{"print --verbose --force --printer old.pdf DATA.DAT", true}}) {
    std::map<std::string, std::string> given = files;
    if (c.old) given["old.pdf"] = "OLD";
    CommandResult run = RunCommand(c.args, {given, 2048});
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_TRUE(
        Contains(run.err, "print: the printer: " + std::string(c.old ? "old.pdf" : "new.pdf") + ": File too large"))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "0 reported, 0 bytes written to the printer\n")) << run.err;
    given.erase("new.pdf");
    EXPECT_EQ(run.files, given) << c.args;  // the old PDF as it was, no other file
  }
}

TEST(PrinterFileOnAFullDisk, PrintKeepsWholeLinesAndTellsTheCause) {
  const int sessions = 120;
  const std::string one = Printout(Session(1));
  const std::string whole = Printout(Sessions(sessions));
  ASSERT_EQ(whole.size(), one.size() * sessions);
  SmallDisk disk(64 * 1024);
  ASSERT_TRUE(disk.Mounted());
  struct Case {
    std::string printer;
    long fileSizeLimit;
    const char* cause;
  };
  for (const Case& c :
       {Case{"uf.txt", 100 * 1024, "File too large"}, Case{disk.Path() + "/full.txt", -1, "No space left on device"}}) {
    CommandResult run = RunCommand("print --verbose --printer " + c.printer + " DATA.DAT",
                                   {{{"SPEC.DOC", kSpec2}, {"DATA.DAT", Sessions(sessions)}}, c.fileSizeLimit});
    const std::string printed = c.fileSizeLimit >= 0 ? run.files["uf.txt"] : ReadFileBytes(c.printer);
    EXPECT_EQ(run.status, 1) << run.err;
    ASSERT_GT(printed.size(), 0u) << run.err;
    EXPECT_LT(printed.size(), whole.size());
    EXPECT_TRUE(EndsWithLine(printed)) << c.printer;
    EXPECT_EQ(printed, whole.substr(0, printed.size())) << c.printer;
    EXPECT_TRUE(Contains(run.err, "failed: " + std::string(c.cause))) << run.err;
    EXPECT_FALSE(Contains(run.err, "Device fault")) << run.err;
    // The summary counts the sessions whose report reached the file whole.
    EXPECT_TRUE(Contains(run.err, ", " + std::to_string(printed.size() / one.size()) + " reported, " +
                                      std::to_string(printed.size()) + " bytes written"))
        << run.err;
    unlink((disk.Path() + "/full.txt").c_str());
  }
}

TEST(PrinterFileOnAFullDisk, TheMenuKeepsWholeLinesAtThePrinterStop) {
  const int sessions = 120;
  const std::string one = Printout(Session(1));
  const std::string whole = Printout(Sessions(sessions));
  for (int signal : {0, SIGTERM}) {  // the keys run out at the printer stop, or SIGTERM there
    SmallDisk disk(64 * 1024);
    ASSERT_TRUE(disk.Mounted());
    const std::string printer = disk.Path() + "/LPT1.TXT";
    LiveRun live({{"SPEC.DOC", kSpec2}, {"DATA.DAT", Sessions(sessions)}}, "--printer " + printer);
    live.Type(kJob1);
    ASSERT_TRUE(live.WaitFor("PRINTER NOT READY.", 10000));
    if (signal) live.Signal(signal);
    BinaryRun run = live.Finish();
    EXPECT_EQ(run.status, signal ? 130 : 3) << run.err;
    const std::string printed = ReadFileBytes(printer);
    ASSERT_GT(printed.size(), 0u);
    EXPECT_TRUE(EndsWithLine(printed));
    EXPECT_EQ(printed, whole.substr(0, printed.size()));
    // The screen keeps the printer stop's words; standard error names the cause.
    EXPECT_TRUE(run.screens.back().Shows("PRINTER NOT READY.")) << run.log;
    EXPECT_TRUE(Contains(run.err, "failed: No space left on device")) << run.err;
    EXPECT_TRUE(Contains(run.err, ", " + std::to_string(printed.size() / one.size()) + " reported, " +
                                      std::to_string(printed.size()) + " bytes written"))
        << run.err;
  }
}

TEST(PrinterFileOnAFullDisk, APrinterFileTheDiskDidNotKeepIsAFailure) {
  LyingDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "no loop device to mount here";
  // About 8 MB of printout, more than the disk can really hold: every write
  // is taken, the sync at the release fails.
  CommandResult run = RunCommand("print --verbose --printer '" + disk.Path() + "/P.TXT' DATA.DAT",
                                 {{{"SPEC.DOC", kSpec2}, {"DATA.DAT", Sessions(6000)}}});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Contains(run.err, "/P.TXT failed: syncing it failed: ")) << run.err;
  // What the disk did not keep is not counted, and the file goes back to
  // what it held before (nothing): later appends do not follow lost bytes.
  EXPECT_TRUE(Contains(run.err, "6000 sessions read, 0 reported, 0 bytes written")) << run.err;
  EXPECT_EQ(ReadFileBytes(disk.Path() + "/P.TXT"), "");
}

TEST(PrinterCommandFailures, PrintTellsThemAsTheMenuDoesAndCountsOnlyWhatWasPrinted) {
  struct Case {
    std::string command;
    std::string outcome;
    std::string lastLine;  // the last error line shown, "" when none
  };
  const Case cases[] = {
      {"cat > /dev/null; echo lp: no such queue >&2; exit 1", "exit status 1", "lp: no such queue"},
      // Exits 0 having read one line of a job the pipe held whole.
      {"read line", "exit status 0 without reading the whole job", ""},
      // More than 4 KiB of errors: the last lines are the ones that tell.
      {"cat > /dev/null; i=0; while [ $i -lt 600 ]; do echo noise $i >&2; i=$((i+1)); done; "
       "echo lp: the last reason >&2; exit 3",
       "exit status 3", "lp: the last reason"},
  };
  for (const Case& c : cases) {
    CommandResult run = RunCommand("print --verbose --printer '|" + c.command + "' DATA.DAT",
                                   {{{"SPEC.DOC", kSpec2}, {"DATA.DAT", Session(1)}}});
    EXPECT_EQ(run.status, 1) << c.command;
    EXPECT_TRUE(Contains(run.err, "failed (" + c.outcome + ")")) << run.err;
    if (!c.lastLine.empty()) {
      EXPECT_TRUE(Contains(run.err, "print:   " + c.lastLine + "\nvigilon-support print: 1 print job never printed\n"))
          << run.err;
    }
    EXPECT_FALSE(Contains(run.err, "noise 0\n")) << run.err;
    EXPECT_TRUE(Contains(run.err, "1 session read, 0 reported, 0 bytes written to the printer\n")) << run.err;
  }
  // The menu does not count such a run as printed either: its printer stop
  // waits until the keys run out.
  BinaryRun menu = RunBinary(kJob1, {{"SPEC.DOC", kSpec2}, {"DATA.DAT", Session(1)}}, "--printer '|read line'");
  EXPECT_EQ(menu.status, 3) << menu.err;
  EXPECT_TRUE(Contains(menu.err, "failed (exit status 0 without reading the whole job)")) << menu.err;
  EXPECT_TRUE(Contains(menu.err, "1 print job never printed")) << menu.err;
}

TEST(PrintJobs, PrintSendsASessionAJobAndTheSequenceOneOfItsOwn) {
  const std::string data = Session(1) + Session(2) + Session(3) + "01 1\r\n2 2\r\n";
  const std::string numbered = "n=$(cat count 2>/dev/null || echo 0); n=$((n + 1)); echo $n > count; cat > job.$n\n";
  CommandResult run = RunCommand("print --verbose --sequence --printer '|sh numbered' DATA.DAT",
                                 {{{"SPEC.DOC", kSpec2}, {"DATA.DAT", data}, {"numbered", numbered}}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.err, "4 print jobs printed by 'sh numbered'")) << run.err;
  const std::string whole = Printout(data);  // without the sequence
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(run.files["job." + std::to_string(k)], Printout(Session(k))) << k;
  EXPECT_EQ(run.files["job.4"].rfind("   BEHAVIOR SEQUENCE DATA\r\n", 0), 0u);
  EXPECT_EQ(run.files.count("job.5"), 0u);
  EXPECT_EQ(whole, run.files["job.1"] + run.files["job.2"] + run.files["job.3"]);
}

TEST(PrintJobs, ALongSequenceSectionPrintedInPartIsTold) {
  struct Case {
    int entries;
    bool told;
  };
  for (const Case& c : {Case{1500, true}, Case{1001, false}}) {
    const std::map<std::string, std::string> files = {{"SPEC.DOC", kSpec2}, {"DATA.DAT", WithSequence(c.entries)}};
    const std::string line = "DATA.DAT: the behaviour sequence section printed 1001 of its " +
                             std::to_string(c.entries) + " entries (a printed section stops there); " +
                             "vigilon-support export writes them all\n";
    CommandResult print = RunCommand("print --sequence --printer P.TXT DATA.DAT", {files});
    EXPECT_EQ(print.status, 0) << print.err;
    EXPECT_EQ(Contains(print.err, "vigilon-support print: " + line), c.told) << print.err;
    BinaryRun menu = RunBinary(kJob1 + "Y\r", files);
    EXPECT_EQ(menu.status, 0) << menu.err;
    EXPECT_EQ(Contains(menu.err, line), c.told) << menu.err;
    EXPECT_EQ(menu.files["LPT1.TXT"], print.files["P.TXT"]);
  }
}

TEST(PrinterCommandCheck, OnlyAPlainCommandsProgramIsLookedUp) {
  struct Case {
    std::string printer;
    bool refused;
  };
  const Case cases[] = {
      {"'|LANG=C cat'", false},
      {"'|(cat; echo) | cat'", false},
      {"'|exec cat'", false},
      {"'|{ cat; }'", false},
      {"'|if true; then cat; fi'", false},
      {"'|\"cat\"'", false},
      {"'|cat -u'", false},
      {"'|no-such-printer-program'", true},
      {"'|/nonexistent/lp -d x'", true},
      {"'|'", true},
  };
  for (const Case& c : cases) {
    BinaryRun run = RunBinary("", {}, "--printer " + c.printer);
    // Accepted: the menu is shown and the keys run out there.
    EXPECT_EQ(run.status, c.refused ? 2 : 3) << c.printer << "\n" << run.err;
    EXPECT_EQ(Contains(run.err, "names no program"), c.refused) << c.printer << "\n" << run.err;
  }
  // What goes to the shell fails there: the printer stop, and after the end
  // the shell's own words.
  BinaryRun run =
      RunBinary(kJob1, {{"SPEC.DOC", kSpec2}, {"DATA.DAT", Session(1)}}, "--printer '|LANG=C no-such-printer-program'");
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_TRUE(run.screens.back().Shows("PRINTER NOT READY.")) << run.log;
  EXPECT_TRUE(Contains(run.err, "failed (exit status 127)")) << run.err;
  EXPECT_TRUE(Contains(run.err, "no-such-printer-program: not found")) << run.err;
  CommandResult print = RunCommand("print --printer '|no-such-printer-program' DATA.DAT",
                                   {{{"SPEC.DOC", kSpec2}, {"DATA.DAT", Session(1)}}});
  EXPECT_EQ(print.status, 2);
  EXPECT_TRUE(Contains(print.err, "names no program")) << print.err;
}

}  // namespace
}  // namespace vigilon::testing
