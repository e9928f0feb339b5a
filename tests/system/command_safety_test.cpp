// The commands against what a user's archive and machine do to them: an
// output that is one of the run's own inputs, a disk that takes the bytes
// and then loses them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <set>
#include <map>

#include "host/folders.h"
#include "tests/binary_run.h"
#include "tests/command_run.h"
#include "tests/study_files.h"
#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

std::string Sessions(int count) {
  std::string data;
  for (int r = 0; r < count; ++r) data += Record(Header("RAT" + std::to_string(10 + r % 80)), 2, 30, r % 60 + 1);
  return data;
}

std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
    pclose(pipe);
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

TEST(CommandSafety, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
  const std::map<std::string, std::string> files = {
      {"SPEC.DOC", kSpec2}, {"A.DAT", Sessions(2)}, {"dir/B.DAT", Sessions(3)}, {"out/A.DAT.PRN", Sessions(1)}};
  // Every other name for A.DAT, and the spec file found beside it.
  const std::string links = "ln A.DAT hard.dat && ln -s A.DAT soft.dat";
  struct Case {
    std::string args, output, input;
  } cases[] = {
      {"report --append -o A.DAT A.DAT", "A.DAT", "A.DAT"},
      {"report --append -o hard.dat A.DAT", "hard.dat", "A.DAT"},
      {"report --append -o soft.dat A.DAT", "soft.dat", "A.DAT"},
      {"report --append -o ./A.DAT A.DAT", "./A.DAT", "A.DAT"},
      {"report --append -o ../work/A.DAT A.DAT", "../work/A.DAT", "A.DAT"},
      {"report --append -o SPEC.DOC A.DAT", "SPEC.DOC", "SPEC.DOC"},
      {"merge --append -o A.DAT A.DAT dir/B.DAT", "A.DAT", "A.DAT"},
      {"merge --append -o dir/B.DAT A.DAT ./dir/B.DAT", "dir/B.DAT", "./dir/B.DAT"},
      // One input's report would be appended onto another input.
      {"report -q --append --output-dir out A.DAT out/A.DAT.PRN", "out/A.DAT.PRN", "out/A.DAT.PRN"},
      {"export --force --format xlsx -o hard.dat A.DAT", "hard.dat", "A.DAT"},
  };
  for (const Case& c : cases) {
    CommandResult result = RunCommand(c.args, {files, -1, links});
    EXPECT_EQ(result.status, 1) << c.args;
    const std::string named = c.output == c.input ? c.output + ": the output is also an input of this run"
                                                  : c.output + ": the output is the same file as the input " + c.input;
    EXPECT_NE(result.err.find(named + ": refused, nothing written"), std::string::npos) << c.args << "\n" << result.err;
    for (const auto& [name, bytes] : files) EXPECT_EQ(result.files[name], bytes) << c.args << ": " << name;
  }
}

// Standard output redirected onto a file the run reads, appended to or
// opened for reading and writing, is refused as a named output is: nothing
// is written, every input stays as it was. Onto another file it works.
TEST(CommandSafety, StandardOutputOntoAnInputIsRefused) {
  const std::string binary = VIGILON_BINARY;
  struct Case {
    std::string shell;  // run in bash in the folder
    std::string told;   // after "vigilon-support CMD: "
  } cases[] = {
      {"report A.DAT >> A.DAT", "report: standard output is the input A.DAT of this run"},
      {"report A.DAT 1<> A.DAT", "report: standard output is the input A.DAT of this run"},
      {"report ./A.DAT >> hard.dat", "report: standard output is the input ./A.DAT of this run"},
      {"check --json A.DAT >> SPEC.DOC", "check: standard output is the input SPEC.DOC of this run"},
      {"summary A.DAT >> A.DAT", "summary: standard output is the input A.DAT of this run"},
      {"agree A.DAT B.DAT >> B.DAT", "agree: standard output is the input B.DAT of this run"},
      {"report - < A.DAT >> A.DAT", "report: standard output is the file standard input is read from"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shell);
    TempDir dir;
    const std::map<std::string, std::string> files = {
        {"SPEC.DOC", kSpec2}, {"A.DAT", Sessions(2)}, {"B.DAT", Sessions(2)}};
    for (const auto& [name, bytes] : files) dir.Write(name, bytes);
    dir.Write("run.sh", "cd '" + dir.path + "' && ln A.DAT hard.dat && '" + binary + "' " + c.shell + " 2>ERR\n");
    EXPECT_EQ(WEXITSTATUS(std::system(("bash '" + dir.path + "/run.sh'").c_str())), 1);
    EXPECT_EQ(dir.Read("ERR"), "vigilon-support " + c.told + ": refused, nothing written\n");
    for (const auto& [name, bytes] : files) EXPECT_EQ(dir.Read(name), bytes) << name;
  }
  TempDir dir;
  dir.Write("SPEC.DOC", kSpec2);
  dir.Write("A.DAT", Sessions(2));
  dir.Write("run.sh", "cd '" + dir.path + "' && '" + binary + "' report A.DAT >> R.PRN\n");
  EXPECT_EQ(WEXITSTATUS(std::system(("bash '" + dir.path + "/run.sh'").c_str())), 0);
  EXPECT_NE(dir.Read("R.PRN").find("RAT10"), std::string::npos);
}

// An output named by a character device or a FIFO (made in the test's own
// folder, never the machine's) is written into as it is, with or without
// --force or --append: it stays the device it was. A socket is refused.
TEST(CommandSafety, DevicesAndFifosAreWrittenIntoAndNeverReplaced) {
  const std::string binary = VIGILON_BINARY;
  const char* commands[] = {"report -q --force -o OUT A.DAT",
                            "report -q -o OUT A.DAT",
                            "report -q --append -o OUT A.DAT",
                            "export -q --force --format xlsx -o OUT A.DAT",
                            "summary -q --force --format xlsx -o OUT A.DAT",
                            "merge -q --force -o OUT A.DAT"};
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    TempDir dir;
    dir.Write("SPEC.DOC", kSpec2);
    dir.Write("A.DAT", Sessions(2));
    const auto onto = [&](const std::string& name) {
      std::string line = command;
      return line.replace(line.find("OUT"), 3, name);
    };
    dir.Write("run.sh", "cd '" + dir.path +
                            "' || exit 9\nmknod nul c 1 3 && mkfifo fifo || exit 9\n"
                            "cat fifo > GOT & reader=$!\n'" +
                            binary + "' " + onto("nul") + " || exit 3\n'" + binary + "' " + onto("fifo") +
                            " || exit 4\nwait $reader\n[ -c nul ] && [ -p fifo ] || exit 5\n");
    EXPECT_EQ(WEXITSTATUS(std::system(("bash '" + dir.path + "/run.sh' 2>'" + dir.path + "/ERR'").c_str())), 0)
        << dir.Read("ERR");
    EXPECT_GT(dir.Read("GOT").size(), 100u) << "the FIFO's reader got the output";
    EXPECT_EQ(NamesInFolder(dir.path).size(), 7u) << "nothing left beside the outputs";
  }
  // A FIFO that nobody reads: the run waits for a reader, and Ctrl-C ends
  // the wait as it ends the run (exit status 130). The signal goes once the
  // run is in that wait: the kernel's wait for a FIFO's other end.
  {
    TempDir dir;
    dir.Write("SPEC.DOC", kSpec2);
    dir.Write("A.DAT", Sessions(2));
    dir.Write("run.sh", "cd '" + dir.path + "' && mkfifo fifo || exit 9\n'" + binary +
                            "' report -q -o fifo A.DAT 2>ERR & pid=$!\n"
                            "waiting() { grep -qx wait_for_partner /proc/$pid/wchan 2>/dev/null; }\n"
                            "for ((i = 0; i < 2000; i++)); do waiting && break; sleep 0.01; done\n"
                            "waiting || { echo 'the run never waited for a reader of the FIFO' > WHY;"
                            " kill -KILL $pid; exit 8; }\n"
                            "kill -INT $pid; wait $pid\n");
    EXPECT_EQ(WEXITSTATUS(std::system(("bash '" + dir.path + "/run.sh'").c_str())), 130)
        << dir.Read("WHY") << dir.Read("ERR");
  }
  TempDir dir;
  dir.Write("SPEC.DOC", kSpec2);
  dir.Write("A.DAT", Sessions(2));
  dir.Write("run.sh", "cd '" + dir.path +
                          "' && python3 -c \"import socket; socket.socket(socket.AF_UNIX).bind('sock')\" && '" +
                          binary + "' report -q --force -o sock A.DAT 2>ERR\n");
  EXPECT_EQ(WEXITSTATUS(std::system(("bash '" + dir.path + "/run.sh'").c_str())), 1);
  EXPECT_EQ(dir.Read("ERR"),
            "vigilon-support report: sock: it is neither a regular file, a character device nor a FIFO: "
            "refused, nothing written\n");
}

// Every folder a run makes is synced into the folder above it (as strace
// sees the calls), up to the first that existed, so that after a power cut
// the folders are there with the outputs in them.
TEST(CommandSafety, FoldersMadeAreSyncedIntoTheirParents) {
  TempDir dir;
  dir.Write("SPEC.DOC", kSpec2);
  dir.Write("A.DAT", Sessions(2));
  // (The leak check of a sanitizer build cannot run under strace.)
  dir.Write("run.sh", "cd '" + dir.path +
                          "' && ASAN_OPTIONS=detect_leaks=0 strace -f -e trace=openat,fsync -o TRACE '" VIGILON_BINARY
                          "' summary -q -o deep/a/b A.DAT\n");
  ASSERT_EQ(WEXITSTATUS(std::system(("bash '" + dir.path + "/run.sh'").c_str())), 0);
  // Each folder opened as a folder, and the descriptor it got synced next.
  std::set<std::string> synced;
  std::map<std::string, std::string> opened;  // process and descriptor -> folder
  std::istringstream trace(dir.Read("TRACE"));
  for (std::string line; std::getline(trace, line);) {
    const std::string process = line.substr(0, line.find(' '));
    const size_t name = line.find("openat(AT_FDCWD, \"");
    if (name != std::string::npos && line.find("O_DIRECTORY") != std::string::npos) {
      const size_t from = name + 18;
      opened[process + " " + line.substr(line.rfind("= ") + 2)] = line.substr(from, line.find('"', from) - from);
    } else if (const size_t sync = line.find("fsync("); sync != std::string::npos && line.ends_with("= 0")) {
      const auto found = opened.find(process + " " + line.substr(sync + 6, line.find(')', sync) - sync - 6));
      if (found != opened.end()) synced.insert(found->second);
    }
  }
  for (const char* folder : {".", "deep", "deep/a", "deep/a/b"}) EXPECT_EQ(synced.count(folder), 1u) << folder;
}

TEST(CommandSafety, AnOutputTheDiskDidNotKeepIsAFailure) {
  // About 8 MB of report, more than the disk can really hold.
  const std::map<std::string, std::string> files = {{"SPEC.DOC", kSpec2}, {"BIG.DAT", Sessions(6000)}};
  struct Case {
    std::string args, output;
  } cases[] = {
      {"report -q -o {}/OUT.PRN BIG.DAT", "OUT.PRN"},
      {"merge -q -o {}/OUT.DAT BIG.DAT BIG.DAT BIG.DAT BIG.DAT", "OUT.DAT"},
      {"export -q -o {}/tables BIG.DAT", "tables"},
  };
  for (const Case& c : cases) {
    LyingDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << "no loop device to mount here";
    std::string args = c.args;
    args.replace(args.find("{}"), 2, "'" + disk.Path() + "'");
    CommandResult result = RunCommand(args, {files});
    EXPECT_EQ(result.status, 1) << args << "\n" << result.err;
    EXPECT_NE(result.err.find(c.output), std::string::npos) << result.err;
    EXPECT_TRUE(result.err.find("No space left on device") != std::string::npos ||
                result.err.find("Input/output error") != std::string::npos)
        << result.err;
    // Nothing under the final name, and nothing left beside it.
    EXPECT_EQ(Output("ls -A '" + disk.Path() + "' | grep -v lost+found"), "") << args;
  }
}

TEST(CommandSafety, OutputsStreamInOrderAndAFailedFileLeavesNothingInThem) {
  // Big files whose reports are written straight through while they are
  // read, or wait on the disk while an earlier one is; B fails in its last
  // record, after megabytes of report.
  const std::string big = Sessions(4000);
  std::string broken = big + Header("RAT99") + "\r\n1\r\n";
  const std::map<std::string, std::string> files = {
      {"SPEC.DOC", kSpec2}, {"A.DAT", big}, {"B.DAT", broken}, {"C.DAT", Sessions(3000)}, {"D.DAT", Sessions(5)}};
  CommandResult alone = RunCommand("report -q -o GOOD.PRN A.DAT C.DAT D.DAT", {files});
  ASSERT_EQ(alone.status, 0) << alone.err;
  const std::string& good = alone.files["GOOD.PRN"];
  ASSERT_GT(good.size(), 4u << 20);
  for (const char* jobs : {"1", "4"}) {
    for (const char* to : {"-o OUT.PRN", ""}) {
      CommandResult run =
          RunCommand(std::string("report -q --jobs ") + jobs + " A.DAT B.DAT C.DAT D.DAT " + to, {files});
      EXPECT_EQ(run.status, 1) << jobs << to;
      EXPECT_NE(run.err.find("B.DAT: record 4001"), std::string::npos) << run.err;
      const std::string& out = *to ? run.files["OUT.PRN"] : run.out;  // a file, or standard output
      EXPECT_TRUE(out == good) << jobs << " " << to << ": " << out.size();
    }
  }
  CommandResult merged = RunCommand("merge -q -o M.DAT A.DAT C.DAT B.DAT", {files});
  CommandResult source = RunCommand("merge -q -o M.DAT A.DAT C.DAT", {files});
  EXPECT_EQ(merged.status, 0);
  EXPECT_TRUE(merged.files["M.DAT"] == source.files["M.DAT"] + broken);
}

TEST(CommandSafety, ThousandsOfOutputsUnderAFewDescriptors) {
  std::map<std::string, std::string> files = {{"SPEC.DOC", kSpec2}};
  std::string names;
  for (int i = 0; i < 1500; ++i) {
    files["D" + std::to_string(i) + ".DAT"] = Sessions(1);
    names += " D" + std::to_string(i) + ".DAT";
  }
  CommandSetup setup{files, -1, "mkdir out && ulimit -n 64"};
  CommandResult run = RunCommand("report -q --output-dir out" + names, setup);
  EXPECT_EQ(run.status, 0) << run.err.substr(0, 500);
  size_t reports = 0;
  for (const auto& [name, bytes] : run.files) reports += name.starts_with("out/D") && name.ends_with(".DAT.PRN");
  EXPECT_EQ(reports, 1500u);
}

TEST(CommandSafety, ARunLeavesNothingOfWhatFailed) {
  const std::map<std::string, std::string> files = {{"SPEC.DOC", kSpec2}, {"A.DAT", Sessions(2)}, {"out/x", ""}};
  struct Case {
    std::string args, says;
  } cases[] = {
      // Every input fails: no empty output to block the next run.
      {"report -q -o F.PRN MISSING.DAT", "MISSING.DAT: No such file or directory"},
      {"merge -q -o F.PRN MISSING.DAT NONE.DAT", "NONE.DAT: No such file or directory"},
      // A folder named as the output file.
      {"report -q -o out A.DAT", "out: Is a directory"},
      {"merge -q -o out A.DAT", "out: Is a directory"},
  };
  for (const Case& c : cases) {
    CommandResult run = RunCommand(c.args, {files});
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << "\n" << run.err;
    EXPECT_EQ(run.files, files) << c.args;
  }
}

TEST(CommandSafety, TheSummaryOfReportsToAFolderSaysWhatIsThere) {
  const std::map<std::string, std::string> files = {{"a/SPEC.DOC", kSpec2},
                                                    {"a/R.DAT", Sessions(2)},
                                                    {"b/SPEC.DOC", kSpec2},
                                                    {"b/R.DAT", Sessions(3)},
                                                    {"out/x", ""}};
  CommandResult run = RunCommand("report --verbose --output-dir out a/R.DAT b/MISSING.DAT", {files});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("b/MISSING.DAT: No such file or directory"), std::string::npos) << run.err;
  const std::string& kept = run.files["out/R.DAT.PRN"];
  EXPECT_NE(run.err.find("2 files (1 failed), 2 sessions read, 2 reported, " + std::to_string(kept.size()) +
                         " bytes written to out (1 file, new)"),
            std::string::npos)
      << run.err;
}

TEST(CommandSafety, FiltersAndProgressAsAUserSeesThem) {
  const std::map<std::string, std::string> files = {
      {"SPEC.DOC", kSpec2}, {"A.DAT", Record(Header("RAT01")) + Record(Header("rat02"))}, {"B.DAT", Sessions(3000)}};
  // A shell pattern minds the case of letters, as the shell's own do.
  CommandResult lower = RunCommand("report --subject 'rat*' A.DAT", {files});
  EXPECT_EQ(lower.status, 0);
  EXPECT_EQ(lower.out.find("RAT01"), std::string::npos);
  EXPECT_NE(lower.out.find("rat02"), std::string::npos);
  // Standard error to a file, not a terminal: the summary and nothing drawn.
  CommandResult logged = RunCommand("report -o R.PRN B.DAT B.DAT B.DAT", {files});
  EXPECT_EQ(logged.status, 0);
  EXPECT_EQ(logged.err.find('\r'), std::string::npos) << logged.err;
  EXPECT_EQ(logged.err.find("\x1b"), std::string::npos) << logged.err;
}

TEST(CommandSafety, TheMenusSummaryCountsOnlyWhatTheFullDiskKept) {
  const std::map<std::string, std::string> files = {{"SPEC.DOC", kSpec2}, {"D.DAT", Sessions(30)}};
  CommandResult clean = RunCommand("report -q D.DAT", {files});
  ASSERT_EQ(clean.status, 0);
  // Where each session's report ends: before the next subject's first page.
  std::vector<size_t> ends;
  for (int r = 1; r < 30; ++r) ends.push_back(clean.out.find("   SUBJECT NAME: RAT" + std::to_string(10 + r)));
  ends.push_back(clean.out.size());
  // Job 3 without prompting to R.TXT, the disk full at 40,001 bytes; Q at the form.
  RunSetup setup;
  setup.fileSizeLimit = 40001;
  setup.screenLog = false;
  BinaryRun run = RunBinary("3\rY\r1\r\r\rN\rD.DAT\r\rR.TXT\r\rQ", files, "", setup);
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string& kept = run.files["R.TXT"];
  ASSERT_LT(kept.size(), 40001u);
  ASSERT_EQ(kept, clean.out.substr(0, kept.size()));
  long whole = 0;
  for (size_t end : ends) whole += end <= kept.size();
  EXPECT_NE(run.err.find(std::to_string(whole) + " reported, " + std::to_string(kept.size()) + " bytes written"),
            std::string::npos)
      << run.err;
  EXPECT_LT(whole, 30);
}

TEST(CommandSafety, APdfPrinterIsInterruptedWhileItDraws) {
  TempDir dir;
  WriteFileBytes(dir.path + "/SPEC.DOC", kSpec2);
  WriteFileBytes(dir.path + "/D.DAT", Sessions(6000));
  WriteFileBytes(dir.path + "/old.pdf", "OLD");
  const std::string command =
      "cd '" + dir.path + "' && exec " VIGILON_BINARY " print -q --force --printer old.pdf D.DAT 2>/dev/null";
  pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Until the drawing has begun: the run holds the PDF it draws open in the
  // folder, unnamed until it is whole.
  const auto drawing = [&] {
    for (const OpenFile& file : OpenFilesOf(child))
      if (file.target.starts_with(dir.path + "/") && file.target != dir.path + "/D.DAT" &&
          file.target != dir.path + "/SPEC.DOC" && file.target != dir.path + "/old.pdf")
        return true;
    return false;
  };
  if (!WaitUntil(drawing)) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    FAIL() << "the run held no PDF of its own open within 20 s";
  }
  kill(child, SIGTERM);
  int raw = 0;
  waitpid(child, &raw, 0);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 130);
  EXPECT_EQ(ReadFileBytes(dir.path + "/old.pdf"), "OLD");
  EXPECT_EQ(Output("ls -A '" + dir.path + "'"), "D.DAT\nSPEC.DOC\nold.pdf");
}

TEST(CommandSafety, AClosedPipeEndsTheCommandQuietly) {
  TempDir dir;
  WriteFileBytes(dir.path + "/SPEC.DOC", kSpec2);
  WriteFileBytes(dir.path + "/D.DAT", Sessions(3000));
  WriteFileBytes(dir.path + "/E.DAT", Sessions(1));
  // More than a pipe holds, so that the reader's going is seen.
  std::string many;
  for (int i = 0; i < 2000; ++i) many += " E.DAT";
  for (const std::string& args : {std::string("report D.DAT D.DAT"), "check --json" + many}) {
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    const std::string command = "cd '" + dir.path + "' && exec " VIGILON_BINARY " " + args;
    pid_t child = fork();
    if (child == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      close(out[0]), close(out[1]), close(err[0]), close(err[1]);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]), close(err[1]);
    // As `| head -c 100` does: a little, then the reader goes.
    char first[100];
    EXPECT_GT(read(out[0], first, sizeof first), 0);
    close(out[0]);
    std::string told;
    char buffer[256];
    for (ssize_t got; (got = read(err[0], buffer, sizeof buffer)) > 0;) told.append(buffer, static_cast<size_t>(got));
    close(err[0]);
    int raw = 0;
    waitpid(child, &raw, 0);
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGPIPE) << args << ": " << raw;
    EXPECT_EQ(told, "") << args;
  }
}

TEST(CommandSafety, TheMenusMergeToADiskThatLosesItIsDiskFull) {
  LyingDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "no loop device to mount here";
  std::string source;
  for (int i = 0; i < 300000; ++i) source += "SOURCE LINE " + std::to_string(i) + "\r\n";
  // The new file on drive C, the lying disk; then the form's Q.
  BinaryRun run =
      RunBinary("2\rSOURCE.DAT\r\rNEW.DAT\rC\r\r\rQ", {{"SOURCE.DAT", source}}, "--drive C='" + disk.Path() + "'");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("DISK FULL."), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("FILE MERGE COMPLETED."), std::string::npos) << run.out;
}

}  // namespace
}  // namespace vigilon::testing
