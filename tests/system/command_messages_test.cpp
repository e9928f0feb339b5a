// What a command shows people: names and texts from files escaped so that
// they cannot forge a line or reach the terminal as controls, names on the
// command line used exactly as given, and messages that name the real cause.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/posix_file_system.h"
#include "tests/command_run.h"
#include "tests/study_files.h"
#include "tests/test_support.h"
#include "engine/text/shown_text.h"

namespace vigilon::testing {
namespace {

TEST(ShownText, EscapesControlsBackslashesAndBytesThatAreNotUtf8) {
  struct Case {
    std::string_view in;
    std::string_view shown;
  };
  using namespace std::string_view_literals;
  for (const Case& c : {
           Case{"RATS.DAT", "RATS.DAT"},
           Case{"m\xc3\xbcller \xe2\x94\x82 \xf0\x9f\x90\x80", "m\xc3\xbcller \xe2\x94\x82 \xf0\x9f\x90\x80"},
           Case{"x\nvigilon-support check: forged.dat: fits", "x\\nvigilon-support check: forged.dat: fits"},
           Case{"\x1b]0;pwned\a\x1b[2J", "\\e]0;pwned\\a\\e[2J"},
           Case{"a\rb\tc", "a\\rb\\tc"},
           Case{"back\\slash", "back\\\\slash"},
           Case{"\\x41", "\\\\x41"},  // an escape's own text stays distinguishable
           Case{"nul\0one\x01\x7f"sv, "nul\\x00one\\x01\\x7f"},
           Case{"c1 \xc2\x9b"
                "31m \xc2\x85",
                "c1 \\xc2\\x9b31m \\xc2\\x85"},                          // CSI, NEL
           Case{"\xc2\xa0\xc2\xbf", "\xc2\xa0\xc2\xbf"},                 // first after C1
           Case{"pc \x81 end \xc3", "pc \\x81 end \\xc3"},               // lone and cut
           Case{"\xc0\xaf \xe0\x80\xaf", "\\xc0\\xaf \\xe0\\x80\\xaf"},  // overlong
           Case{"\xed\xa0\x80", "\\xed\\xa0\\x80"},                      // surrogate
           Case{"\xf4\x90\x80\x80 \xf5", "\\xf4\\x90\\x80\\x80 \\xf5"},  // above U+10FFFF
           Case{"\xe2\x82", "\\xe2\\x82"},
       }) {
    EXPECT_EQ(ShownText(c.in), c.shown) << c.in;
  }
}

// One session, 30 intervals of 60 seconds, dated 01-02-88.
const std::string kData = Record(Header("RAT01"));

std::string CheckLine(const std::string& name, const std::string& spec = "SPEC.DOC") {
  return name + ": 1 session record, 30 intervals, 0 sequence entries, ends at the end of the file; fits " + spec +
         "\n";
}

// The check command a warning line gives, typed again as it is shown (in
// bash), reads the same file and spec file: names with blanks, quotes, a
// leading dash, controls, backslashes and bytes that are not UTF-8 come
// back whole.
TEST(ShellWord, ACommandAsShownIsTheCommandTyped) {
  const std::string twice = Record(Header("RAT01", "030", "060", '7')) + Record(Header("RAT02", "030", "060", '7'));
  const std::string names[] = {"PLAIN.DAT",           "it's a $(x) `y`.DAT", "-dash.DAT",
                               "tab\there\\back.DAT", "\xff\xfe latin.DAT",  "line\nfeed.DAT"};
  const std::string binary = VIGILON_BINARY;
  const std::string folder = binary.substr(0, binary.rfind('/'));
  for (const std::string& name : names) {
    SCOPED_TRACE(ShownText(name));
    TempDir dir;
    dir.Write("S P.DOC", kSpec2);
    dir.Write("NAME", name);
    dir.Write(name, twice);
    const auto run = [&](const std::string& script) {
      dir.Write("run.sh", "cd '" + dir.path + "' || exit 9\nexport PATH='" + folder + "':\"$PATH\"\n" + script + "\n");
      return WEXITSTATUS(
          std::system(("bash '" + dir.path + "/run.sh' >'" + dir.path + "/out' 2>'" + dir.path + "/err'").c_str()));
    };
    ASSERT_EQ(run("vigilon-support report -q --spec 'S P.DOC' -o R -- \"$(cat NAME)\""), 0);
    const std::string err = ReadFileBytes(dir.path + "/err");
    const size_t at = err.find("; vigilon-support check ");
    ASSERT_NE(at, std::string::npos) << err;
    const std::string shown = err.substr(at + 2, err.find(" lists them all") - at - 2);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;  // one line, whatever the name holds
    ASSERT_EQ(run(shown), 0) << shown << ReadFileBytes(dir.path + "/err");
    const std::string out = ReadFileBytes(dir.path + "/out");
    EXPECT_NE(out.find("; fits S P.DOC; warning: record 1, header, byte 0: condition 7 is not one of the study's "
                       "conditions; warning: record 2, header"),
              std::string::npos)
        << shown << "\n"
        << out;
  }
}

TEST(CommandNames, ArgumentsAreTheHostsNamesUsedExactlyAsGiven) {
  struct Case {
    std::string args;
    std::map<std::string, std::string> files;
    int status;
    std::string out;  // standard output, or for -o the output file's bytes
    std::string err = {};
  };
  const std::string notFound = ": No such file or directory";
  for (const Case& c : std::vector<Case>{
           {"check \xc3\xbc.dat", {{"SPEC.DOC", kSpec2}, {"\xc3\xbc.dat", kData}}, 0, CheckLine("\xc3\xbc.dat")},
           // A backslash is shown doubled; the end-of-file mark is found by the same name.
           {"check 'back\\slash.dat'",
            {{"SPEC.DOC", kSpec2}, {"back\\slash.dat", kData + "\x1a"}},
            0,
            "back\\\\slash.dat: 1 session record, 30 intervals, 0 sequence entries, ends at the end of the file, then "
            "an end-of-file mark; fits SPEC.DOC\n"},
           {"check --spec sp\xc3\xa9"
            "c.doc D.DAT",
            {{"sp\xc3\xa9"
              "c.doc",
              kSpec2},
             {"D.DAT", kData}},
            0,
            CheckLine("D.DAT",
                      "sp\xc3\xa9"
                      "c.doc")},
           // The spec file beside the data file is still found ignoring case.
           {"check d\xc3\xafr/D.DAT",
            {{"d\xc3\xafr/spec.doc", kSpec2}, {"d\xc3\xafr/D.DAT", kData}},
            0,
            CheckLine("d\xc3\xafr/D.DAT", "d\xc3\xafr/spec.doc")},
           {"merge -q -o m d\xc3\xafr/D.DAT", {{"d\xc3\xafr/D.DAT", kData}}, 0, kData},
           {"merge -q --append -o r\xc3\xa9p.dat D.DAT",
            {{"D.DAT", kData}, {"r\xc3\xa9p.dat", "OLD\r\n"}},
            0,
            "OLD\r\n" + kData},
           // No search ignoring case, no drive letters, no "\" between folders.
           {"check d.dat", {{"SPEC.DOC", kSpec2}, {"D.DAT", kData}}, 1, "", "d.dat" + notFound},
           {"check 'A:D.DAT'", {{"SPEC.DOC", kSpec2}, {"D.DAT", kData}}, 1, "", "A:D.DAT" + notFound},
           {"check 'sub\\D.DAT'", {{"SPEC.DOC", kSpec2}, {"sub/D.DAT", kData}}, 1, "", "sub\\\\D.DAT" + notFound},
       }) {
    CommandResult run = RunCommand(c.args, {c.files});
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
    const size_t output = c.args.find("-o ");
    if (output == std::string::npos) {
      EXPECT_EQ(run.out, c.out) << c.args;
    } else {
      const std::string name = c.args.substr(output + 3, c.args.find(' ', output + 3) - output - 3);
      EXPECT_EQ(run.files[name], c.out) << c.args;
      EXPECT_EQ(run.files.size(), c.files.size() + (c.files.count(name) ? 0 : 1)) << c.args;  // no other name made
    }
    if (!c.err.empty()) {
      EXPECT_NE(run.err.find("check: " + c.err + "\n"), std::string::npos) << c.args << run.err;
    }
  }
}

TEST(PosixFileSystem, AFileLockedByAnotherProgramIsError70WithItsCause) {
  TempDir dir;
  const std::string path = dir.Write("R.PRN", "OLD\r\n");
  // Another open file description holds the lock, as another program would.
  const int holder = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  DriveMap drives;
  drives.Map('B', dir.path);
  PosixFileSystem dialogues(drives);
  PosixFileSystem commandLine = PosixFileSystem::ForHostPaths();
  struct Case {
    PosixFileSystem& files;
    std::string name, message;
  };
  for (const Case& c :
       {Case{dialogues, "B:R.PRN", ""}, Case{commandLine, path, "the file is locked by another program"}}) {
    try {
      c.files.Close(c.files.OpenForAppending(c.name));
      ADD_FAILURE() << c.name << " opened though locked";
    } catch (const BasicError& error) {
      EXPECT_EQ(error.code, ErrorCode::PermissionDenied) << c.name;  // the menu shows "DISK WRITE-PROTECTED."
      EXPECT_EQ(error.message, c.message) << c.name;
      EXPECT_EQ(error.osError, EWOULDBLOCK) << c.name;
    }
  }
  close(holder);
  EXPECT_EQ(ReadFileBytes(path), "OLD\r\n");
}

TEST(CommandMessages, ALockedOutputIsToldAsLocked) {
  // The shell takes the lock on a descriptor of its own that the program
  // inherits: the program's own opening meets it as another program's.
  const std::string lock = "exec 9>>OUT && flock -n 9";
  const std::map<std::string, std::string> files = {{"SPEC.DOC", kSpec2}, {"D.DAT", kData}, {"OUT", "OLD\r\n"}};
  for (const std::string command : {"report", "merge"}) {
    CommandResult run = RunCommand(command + " -q --append -o OUT D.DAT", {files, -1, lock});
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_EQ(run.err, "vigilon-support " + command + ": OUT: the file is locked by another program\n") << command;
    EXPECT_EQ(run.files["OUT"], "OLD\r\n") << command;
  }
}

TEST(CommandText, NamesAndTextsFromFilesCannotForgeLinesOrReachTheTerminalAsControls) {
  const std::string forged = "x\nvigilon-support check: forged.dat: fits";
  const std::string sequence = "\x1b]0;pwned\a\x1b[2J";
  const std::string shown = "\\e]0;pwned\\a\\e[2J";
  const std::map<std::string, std::string> files = {
      {"SPEC.DOC", kSpec2}, {forged, kData}, {sequence + ".dat", Header("RAT01") + "\r\n" + sequence + "\r\n"}};
  CommandResult run = RunCommand("check -q x* '\033]0;pwned\a\033[2J.dat' \"$(printf 'no\\nsuch\\033[2J')\"", {files});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, CheckLine("x\\nvigilon-support check: forged.dat: fits") + shown +
                         ".dat: 0 session records, 30 intervals, 0 sequence entries; does not fit SPEC.DOC: record 1, "
                         "frequency 1, byte 42: a header line where a value was due (\"" +
                         shown + "\"): the record is out of step, a line of it lost or two lines joined\n");
  EXPECT_EQ(run.err, "vigilon-support check: no\\nsuch\\e[2J: No such file or directory\n");
  CommandResult badUse = RunCommand("check \"$(printf -- '--x\\033[2J\\ny')\" D.DAT");
  EXPECT_EQ(badUse.status, 2);
  EXPECT_EQ(std::count(badUse.err.begin(), badUse.err.end(), '\n'), 1) << badUse.err;
  EXPECT_NE(badUse.err.find("--x\\e[2J\\ny"), std::string::npos) << badUse.err;
}

TEST(CommandJson, EveryInputHasALineEvenOneThatCannotBeRead) {
  const std::map<std::string, std::string> files = {
      {"SPEC.DOC", kSpec2}, {"\xc3\xbc.dat", kData}, {"sub/SPEC.DOC", kSpec2}, {"\x1b[2J\xc2\x9b\xc3\xbf.dat", kData}};
  CommandResult run = RunCommand("check -q --json \xc3\xbc.dat MISSING.DAT sub *2J*", {files});
  EXPECT_EQ(run.status, 1);
  const std::string fits =
      ",\"spec\":\"SPEC.DOC\",\"records\":1,\"intervals\":30,\"sequenceEntries\":0,"
      "\"sequenceSections\":0,\"ending\":\"the end of the file\",\"misfit\":null,\"fits\":true}\n";
  auto failed = [](const std::string& file, const std::string& reason) {
    return "{\"file\":\"" + file + "\",\"failure\":{\"record\":null,\"field\":null,\"offset\":null,\"reason\":\"" +
           reason + "\"},\"fits\":false}\n";
  };
  EXPECT_EQ(run.out, "{\"file\":\"\xc3\xbc.dat\"" + fits + failed("MISSING.DAT", "No such file or directory") +
                         failed("sub", "Is a directory") + "{\"file\":\"\\u001b[2J\\u009b\xc3\xbf.dat\"" + fits);
  // Standard error still tells each failure.
  EXPECT_NE(run.err.find("check: MISSING.DAT: No such file or directory\n"), std::string::npos) << run.err;
}

// JSON holds only UTF-8: a name that is not is given as the messages show
// it, and exactly in fileBytes (specBytes), which a JSON reader and bash's
// printf %b turn back into the name. A name that is UTF-8 stays as it is.
TEST(CommandJson, ANameThatIsNotUtf8IsGivenSoThatItCanBeTypedBack) {
  struct Case {
    std::string name;
    std::string study;  // the specification file made for it, or "" for none
    std::string line;   // the line up to "records", or the whole failure line
  };
  for (
      const Case& c : std::vector<Case>{
          {"m\xc3\xbcller.dat", "SPEC.DOC", "{\"file\":\"m\xc3\xbcller.dat\",\"spec\":\"SPEC.DOC\","},
          {"lat\xe9.dat", "SPEC.DOC",
           R"({"file":"lat\\xe9.dat","fileBytes":"\\x6c\\x61\\x74\\xe9\\x2e\\x64\\x61\\x74","spec":"SPEC.DOC",)"},
          // The messages' form doubles a backslash; the bytes are exact.
          {"a\\\xff", "SPEC.DOC", R"({"file":"a\\\\\\xff","fileBytes":"\\x61\\x5c\\xff","spec":"SPEC.DOC",)"},
          // The specification file beside it is in the same folder of a Latin-1 name.
          {"\xe9t\xe9/D.DAT", "\xe9t\xe9/SPEC.DOC",
           R"({"file":"\\xe9t\\xe9/D.DAT","fileBytes":"\\xe9\\x74\\xe9\\x2f\\x44\\x2e\\x44\\x41\\x54",)"
           R"("spec":"\\xe9t\\xe9/SPEC.DOC","specBytes":"\\xe9\\x74\\xe9\\x2f\\x53\\x50\\x45\\x43\\x2e\\x44\\x4f\\x43",)"},
          // A file that cannot be read has its line too.
          {"gone\xe9", "",
           R"({"file":"gone\\xe9","fileBytes":"\\x67\\x6f\\x6e\\x65\\xe9","failure":{"record":null,"field":null,)"
           R"("offset":null,"reason":"No such file or directory"},"fits":false})"
           "\n"},
      }) {
    SCOPED_TRACE(ShownText(c.name));
    std::map<std::string, std::string> files = {{"NAME", c.name}};
    if (!c.study.empty()) files = {{"NAME", c.name}, {c.name, kData}, {c.study, kSpec2}};
    const CommandResult run = RunCommand("check -q --json -- \"$(cat NAME)\"", {files});
    EXPECT_EQ(run.status, c.study.empty() ? 1 : 0) << run.err;
    EXPECT_EQ(run.out.substr(0, c.line.size()), c.line);
    if (c.study.empty() || c.line.find("fileBytes") == std::string::npos) continue;
    // Read back by a JSON reader and turned into bytes by bash's printf, the
    // name reaches the same file.
    const CommandResult again =
        RunCommand("check -q --json -- \"$(bash -c 'printf %b \"$(cat BYTES)\"')\"",
                   {files, -1,
                    VIGILON_BINARY " check -q --json -- \"$(cat NAME)\" | python3 -c 'import json, sys; "
                                   "print(json.load(sys.stdin)[\"fileBytes\"], end=\"\")' > BYTES"});
    EXPECT_EQ(again.out, run.out) << again.err;
  }
}

TEST(CommandOptions, ValuesThatCanMatchNothingAreABadCommandLine) {
  struct Case {
    std::string args;
    int status;
    std::string err;  // the one line on standard error, or a part of it
  };
  const std::string bin = " is not a whole number of seconds from 1 to 59940 (999 minutes, the longest test)";
  const std::map<std::string, std::string> files = {{"SPEC.DOC", kSpec2}, {"D.DAT", kData}};
  for (const Case& c : std::vector<Case>{
           {"report --date 06-15-87..06-14-87 D.DAT", 2,
            "vigilon-support report: --date: '06-15-87..06-14-87' ends before it starts (try vigilon-support report "
            "--help)\n"},
           {"report -o R --date 01-02-88..1988-01-02 D.DAT", 0, ""},  // one day, two spellings
           {"export --bin 1e9 D.DAT", 2, "vigilon-support export: --bin: '1e9'" + bin},
           {"export --bin 0 D.DAT", 2, "--bin: '0'" + bin},
           {"export --bin 120.5 D.DAT", 2, "--bin: '120.5'" + bin},
           {"export --bin 59941 D.DAT", 2, "--bin: '59941'" + bin},
           {"export --bin -60 D.DAT", 2, "--bin: '-60'" + bin},
           {"export -o T --bin 59940 D.DAT", 0, ""},
           // Whole seconds that are no whole number of 60-second intervals: the file's failure.
           {"export -o T --bin 90 D.DAT", 1, "D.DAT: record 1: a bin of 90 seconds is not a whole number"},
       }) {
    CommandResult run = RunCommand(c.args + " -q", {files});
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
    if (c.status == 2) {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args << run.err;
    }
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "") << c.args;
    } else {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << c.args << "\n" << run.err;
    }
  }
}

// Runs the binary with standard output on `output` (a path); gives the exit
// status and standard error.
std::pair<int, std::string> RunWithOutputOn(const std::vector<std::string>& args, const char* output) {
  int errors[2];
  if (pipe(errors) != 0) return {-1, ""};
  pid_t child = fork();
  if (child == 0) {
    int out = open(output, O_WRONLY);
    dup2(out, STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    std::vector<char*> argv = {const_cast<char*>(VIGILON_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(VIGILON_BINARY, argv.data());
    _exit(127);
  }
  close(errors[1]);
  std::string err;
  char chunk[512];
  for (ssize_t got; (got = read(errors[0], chunk, sizeof chunk)) != 0;)
    if (got > 0)
      err.append(chunk, static_cast<size_t>(got));
    else if (errno != EINTR)
      break;
  close(errors[0]);
  int raw = 0;
  waitpid(child, &raw, 0);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err};
}

TEST(CommandOptions, HelpAndVersionThatCannotBeWrittenAreAFailure) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"--version"}, {"report", "--help"}, {"check", "--version"}}) {
    const std::string where = args.size() > 1 ? "vigilon-support " + args[0] : "vigilon-support";
    auto [status, err] = RunWithOutputOn(args, "/dev/full");
    EXPECT_EQ(status, 1) << where << " " << args.back();
    EXPECT_EQ(err, where + ": standard output: No space left on device\n");
    auto [written, none] = RunWithOutputOn(args, "/dev/null");
    EXPECT_EQ(written, 0) << where << " " << args.back() << none;
  }
}

TEST(CommandMessages, AZeroAccumulationIntervalIsNamedAsTheFilesFault) {
  const std::map<std::string, std::string> files = {{"SPEC.DOC", kSpec2},
                                                    {"Z.DAT", Record(Header("RAT01", "030", "000"))}};
  const std::string told =
      "Z.DAT: record 1, header, byte 0: the accumulation interval is 0 seconds, so the test cannot be cut into "
      "intervals";
  CommandResult check = RunCommand("check -q Z.DAT", {files});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, "Z.DAT: 0 session records, 0 intervals, 0 sequence entries; does not fit SPEC.DOC: " +
                           told.substr(7) + "\n");
  for (const std::string command : {"report", "export -o T"}) {
    CommandResult run = RunCommand(command + " -q Z.DAT", {files});
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_EQ(run.err, "vigilon-support " + command.substr(0, command.find(' ')) + ": " + told + "\n") << command;
  }
}

TEST(CommandNames, AnUnknownCommandIsToldWithTheNearestAndHelpNamesACommand) {
  struct Case {
    std::string args;
    int status;
    std::string err;
  } cases[] = {
      {"repotr A.DAT", 2,
       "vigilon-support: unknown command 'repotr' (did you mean 'report'?) (try vigilon-support --help)\n"},
      {"exprot", 2,
       "vigilon-support: unknown command 'exprot' (did you mean 'export'?) (try vigilon-support --help)\n"},
      {"frobnicate", 2, "vigilon-support: unknown command 'frobnicate' (try vigilon-support --help)\n"},
  };
  for (const Case& c : cases) {
    CommandResult run = RunCommand(c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_EQ(run.err, c.err) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
  }
  // `help COMMAND` is the command's --help; `help` alone the program's.
  EXPECT_EQ(RunCommand("help merge").out, RunCommand("merge --help").out);
  EXPECT_EQ(RunCommand("help").out, RunCommand("--help").out);
  EXPECT_NE(RunCommand("help merge").out.find("usage: vigilon-support merge"), std::string::npos);
}

}  // namespace
}  // namespace vigilon::testing
