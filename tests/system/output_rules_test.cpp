// The rules every command keeps for its outputs: names made from the
// input's whole name, collisions refused before anything is written,
// --force, folders made with their parents, and "-" as standard input.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/binary_run.h"
#include "tests/command_run.h"
#include "tests/study_files.h"

namespace vigilon::testing {
namespace {

// Runs the commands in folders filled from Study() and checks which files and folders are there
// afterwards, the exit status and the wording of the messages. A table of cases drives most tests:
// each case starts from its own copy of the study, sometimes with earlier outputs planted in it,
// and the result is compared with that start. The signal test does without RunCommand and forks
// the binary itself, because it has to hold a pipe open and send SIGINT while the command is still
// reading.
const std::string kData = Record(Header("RAT01"), 2, 30) + Record(Header("RAT02"), 2, 30, 2);
const std::string kPrinted = "A PRINTED LINE\r\nANOTHER\r\n";

// Builds a new map on every call, so a test may add or overwrite entries without touching
// another's start. The folders a and b come only from their files' paths, and hold the same data
// under the same name to provoke output names that clash.
std::map<std::string, std::string> Study() {
  return {{"SPEC.DOC", kSpec2},   {"D.DAT", kData},   {"M.DAT", kData + "\x1a"}, {"R.PRN", kPrinted},
          {"a/SPEC.DOC", kSpec2}, {"a/D.DAT", kData}, {"b/SPEC.DOC", kSpec2},    {"b/D.DAT", kData}};
}

TEST(OutputNames, AnOutputMadeForAnInputTakesItsWholeNameAndItsOwnExtension) {
  struct Case {
    std::string args, output;
  } cases[] = {
      {"report --output-dir OUT D.DAT", "OUT/D.DAT.PRN"},
      {"pdf R.PRN", "R.PRN.pdf"},
      {"plot D.DAT", "D.DAT.pdf"},
      {"plot a/D.DAT", "a/D.DAT.pdf"},
      {"plot --format svg -o IMG a/D.DAT", "IMG/D.DAT-0002.svg"},
  };
  for (const Case& c : cases) {
    CommandResult run = RunCommand(c.args, {Study()});
    EXPECT_EQ(run.status, 0) << c.args << "\n" << run.err;
    // Indexing a missing name yields an empty string and inserts it, so this check, not the count
    // below, is what catches an output that was never made.
    EXPECT_FALSE(run.files[c.output].empty()) << c.args;
    // plot writes one svg per session and D.DAT has two, so the IMG case ends with 8 + 2 = 10
    // files and the others with 9.
    EXPECT_EQ(run.files.size(), Study().size() + (c.output.starts_with("IMG/") ? 2 : 1)) << c.args;
  }
}

TEST(OutputNames, InputsWhoseOutputsWouldShareANameAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    // The clash is told with the later input's spelling: ./R.PRN gives ./R.PRN.pdf. Different
    // spellings of one path count as the same, so b/../a/D.DAT meets a/D.DAT, while the D.DAT
    // between them does not clash.
    std::string args, says;
  } cases[] = {
      {"report --output-dir OUT/new a/D.DAT b/D.DAT",
       "a/D.DAT and b/D.DAT would both write OUT/new/D.DAT.PRN: nothing written"},
      {"pdf R.PRN ./R.PRN", "R.PRN and ./R.PRN would both write ./R.PRN.pdf: nothing written"},
      {"plot a/D.DAT D.DAT b/../a/D.DAT", "a/D.DAT and b/../a/D.DAT would both write b/../a/D.DAT.pdf"},
      {"plot --format png -o IMG D.DAT a/D.DAT", "D.DAT and a/D.DAT would both write IMG/D.DAT-NNNN.png"},
      // Standard input has no name of its own to give.
      {"report --output-dir OUT -", "standard input (-) has no name to name its outputs after"},
      {"pdf -", "standard input (-) has no name to name its outputs after: give -o FILE"},
  };
  for (const Case& c : cases) {
    CommandResult run = RunCommand(c.args, {Study()});
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << "\n" << run.err;
    // When err is empty both sides are npos and this holds, so the search for c.says above is
    // needed as well.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_EQ(run.files, Study()) << c.args;
    EXPECT_EQ(run.folders, (std::set<std::string>{"a", "b"})) << c.args;
  }
}

TEST(OutputForce, AnExistingOutputIsRefusedAsItWasAndReplacedWithForce) {
  struct Case {
    std::string args, output;
  } cases[] = {
      {"report -o T D.DAT", "T"},  {"report --output-dir OUT D.DAT", "OUT/D.DAT.PRN"},
      {"merge -o T D.DAT", "T"},   {"pdf -o T R.PRN", "T"},
      {"pdf R.PRN", "R.PRN.pdf"},  {"plot -o T D.DAT", "T"},
      {"plot D.DAT", "D.DAT.pdf"}, {"plot --format png -o IMG D.DAT", "IMG/D.DAT-0001.png"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> files = Study();
    // Planted at exactly the path the command would write. For the png plot that is only the first
    // of two files, which is enough to refuse the run.
    files[c.output] = "MINE";
    CommandResult refused = RunCommand(c.args, {files});
    EXPECT_EQ(refused.status, 1) << c.args;
    EXPECT_NE(refused.err.find(c.output + ": the file exists ("), std::string::npos) << c.args << "\n" << refused.err;
    EXPECT_NE(refused.err.find("--force to replace it)"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.files[c.output], "MINE") << c.args;
    CommandResult replaced = RunCommand(c.args + " --force", {files});
    EXPECT_EQ(replaced.status, 0) << c.args << "\n" << replaced.err;
    EXPECT_NE(replaced.files[c.output], "MINE") << c.args;
    // A missing output reads as an empty string, which also differs from MINE, so the size must
    // exceed MINE's 4 bytes.
    EXPECT_GT(replaced.files[c.output].size(), 4u) << c.args;
  }
  // The summary says what became of the file: replaced, or new.
  struct Told {
    std::string args, where;
  } told[] = {
      {"report -o T D.DAT", "to T (replaced)"},
      {"report -o NEW D.DAT", "to NEW (new)"},
      {"report --output-dir OUT D.DAT", "to OUT (1 file, replaced)"},
      {"export --format xlsx -o T D.DAT", "to T (replaced)"},
      {"summary --format xlsx -o T D.DAT", "to T (replaced)"},
      {"summary --format csv -o SUM D.DAT", "to SUM (2 files, new)"},
      {"plot --format png -o IMG D.DAT", "to 2 png files in IMG (1 replaced)"},
      {"plot --format svg -o IMG D.DAT", "to 2 svg files in IMG (new), 1 earlier output removed"},
  };
  // All three planted files are present in each run, but the summary counts only those that
  // concern the command. The png plot finds D.DAT-0001.png and adds 0002, hence 1 replaced; the
  // svg plot replaces nothing and removes the png as an earlier output.
  for (const Told& t : told) {
    std::map<std::string, std::string> files = Study();
    files["T"] = "MINE";
    files["OUT/D.DAT.PRN"] = "MINE";
    files["IMG/D.DAT-0001.png"] = "MINE";
    CommandResult run = RunCommand(t.args + " --force --verbose", {files});
    EXPECT_EQ(run.status, 0) << t.args << "\n" << run.err;
    // The newline after t.where makes it the end of its line, so an unexpected further clause
    // fails the test.
    EXPECT_NE(run.err.find(t.where + "\n"), std::string::npos) << t.args << "\n" << run.err;
  }
  // Every input failed: nothing was written, and nowhere is named.
  CommandResult failed = RunCommand("report --verbose --output-dir O MISSING.DAT", {Study()});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err.find(" to O"), std::string::npos) << failed.err;
  for (const char* both : {"report --force --append -o T D.DAT", "merge --append --force -o T D.DAT"}) {
    CommandResult run = RunCommand(both, {Study()});
    EXPECT_EQ(run.status, 2) << both;
    EXPECT_NE(run.err.find("excludes"), std::string::npos) << run.err;
  }
}

// The files of `files` in the folder `folder`, by their names in it.
std::map<std::string, std::string> FilesIn(const std::map<std::string, std::string>& files, const std::string& folder) {
  // The slash in the prefix keeps O from also matching OUT/D.DAT.PRN. It is cut off with the
  // folder, so O/D.DAT-0001.png becomes D.DAT-0001.png, and a file deeper down keeps the rest of
  // its path.
  std::map<std::string, std::string> in;
  for (const auto& [path, bytes] : files)
    if (path.starts_with(folder + "/")) in[path.substr(folder.size() + 1)] = bytes;
  return in;
}

TEST(OutputForce, AFolderReplacedWithForceHoldsThisRunsOutputsAlone) {
  // What an earlier run left in the folder (older data, another format,
  // other tables or measures), and what the folder holds after the run.
  struct Case {
    std::string args;
    std::vector<std::string> earlier, after;
    // Names in both lists are replaced, those only in earlier are removed. In the first case
    // D.DAT-0001.png is in both, which gives 1 replaced and 3 removed. The text says new when no
    // output was there before, replaced without a number when all were, and a count when some
    // were.
    std::string where;
  } cases[] = {
      {"plot --format png -o O D.DAT",
       {"D.DAT-0001.png", "D.DAT-0003.png", "E.DAT-0001.svg", "by-subject-frequency.png"},
       {"D.DAT-0001.png", "D.DAT-0002.png"},
       "to 2 png files in O (1 replaced), 3 earlier outputs removed"},
      {"plot --by condition --format svg -o O D.DAT",
       {"D.DAT-0001.png", "by-condition-frequency.svg", "by-condition-total_s.svg"},
       {"by-condition-total_s.svg"},
       "to 1 svg file in O (replaced), 2 earlier outputs removed"},
      {"export -o O D.DAT",
       {"transitions_pooled.csv", "sessions.tsv"},
       {"columns.csv", "intervals.csv", "sequence.csv", "sessions.csv", "totals.csv", "transitions.csv", "wide.csv"},
       "to O (7 files, new), 2 earlier outputs removed"},
      {"export --format tsv --pooled -o O D.DAT",
       {"sessions.csv", "transitions_pooled.tsv"},
       {"columns.tsv", "intervals.tsv", "sequence.tsv", "sessions.tsv", "totals.tsv", "transitions.tsv",
        "transitions_pooled.tsv", "wide.tsv"},
       "to O (8 files, 1 replaced), 1 earlier output removed"},
      {"summary --by condition -o O D.DAT",
       {"groups.tsv", "tests.csv"},
       {"groups.csv", "tests.csv"},
       "to O (2 files, 1 replaced), 1 earlier output removed"},
      {"agree -o O a/D.DAT b/D.DAT",
       {"agreement.tsv", "unpaired.tsv"},
       {"agreement.csv", "unpaired.csv"},
       "to O (2 files, new), 2 earlier outputs removed"},
      {"report --output-dir O D.DAT", {"E.DAT.PRN"}, {"D.DAT.PRN"}, "to O (1 file, new), 1 earlier output removed"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> files = Study();
    for (const std::string& name : c.earlier) files["O/" + name] = "EARLIER";
    // Without --force nothing earlier is touched: refused, or kept beside.
    CommandResult kept = RunCommand(c.args, {files});
    for (const std::string& name : c.earlier) EXPECT_EQ(kept.files["O/" + name], "EARLIER") << c.args << ": " << name;
    CommandResult run = RunCommand(c.args + " --force --verbose", {files});
    EXPECT_EQ(run.status, 0) << c.args << "\n" << run.err;
    std::set<std::string> names;
    for (const auto& [name, bytes] : FilesIn(run.files, "O")) {
      names.insert(name);
      EXPECT_NE(bytes, "EARLIER") << c.args << ": " << name;
    }
    EXPECT_EQ(names, std::set<std::string>(c.after.begin(), c.after.end())) << c.args;
    EXPECT_NE(run.err.find(c.where + "\n"), std::string::npos) << c.args << "\n" << run.err;
  }
}

TEST(OutputForce, AFolderHoldingWhatTheCommandDoesNotWriteIsRefusedWithForce) {
  // Beside an earlier output of the command, a name near its own, or a
  // folder: nothing is written or removed.
  struct Case {
    // Several inTheWay names miss an output's name narrowly: D.DAT-001.png has three digits
    // instead of four, -0001.png no input name before the dash, D.DAT.prn a lower-case extension.
    std::string args, earlier, inTheWay, says;
  } cases[] = {
      {"plot --format png -o O D.DAT", "D.DAT-0003.png", "notes.txt", "no output of this command"},
      {"plot --format png -o O D.DAT", "D.DAT-0003.png", "D.DAT-001.png", "no output of this command"},
      {"plot --format png -o O D.DAT", "D.DAT-0003.png", "D.DAT-0001.pdf", "no output of this command"},
      {"plot --format png -o O D.DAT", "D.DAT-0003.png", "-0001.png", "no output of this command"},
      {"plot --format png -o O D.DAT", "D.DAT-0003.png", ".D.DAT-0001.png.partial-1-1", "no output of this command"},
      {"plot --by condition --format png -o O D.DAT", "by-file-total_s.png", "by-condition-weight.png",
       "no output of this command"},
      {"plot --format png -o O D.DAT", "D.DAT-0003.png", "D.DAT-0009.png/x", "not a regular file"},
      {"export -o O D.DAT", "wide.tsv", "sessions.xlsx", "no output of this command"},
      {"export -o O D.DAT", "wide.tsv", "sessions.csv.old", "no output of this command"},
      {"export -o O D.DAT", "wide.tsv", "sub/sessions.csv", "no output of this command"},
      {"summary -o O D.DAT", "tests.tsv", "sessions.csv", "no output of this command"},
      {"agree -o O a/D.DAT b/D.DAT", "unpaired.tsv", "groups.csv", "no output of this command"},
      {"report --output-dir O D.DAT", "E.DAT.PRN", "D.DAT.prn", "no output of this command"},
      {"report --output-dir O D.DAT", "E.DAT.PRN", ".PRN", "no output of this command"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> files = Study();
    files["O/" + c.earlier] = "EARLIER";
    files["O/" + c.inTheWay] = "MINE";
    CommandResult run = RunCommand(c.args + " --force", {files});
    EXPECT_EQ(run.status, 1) << c.args << " " << c.inTheWay;
    // The message names the entry directly in O: sub/sessions.csv is reported as O/sub. Without a
    // slash find gives npos, and substr keeps the whole name.
    const std::string named = "O/" + c.inTheWay.substr(0, c.inTheWay.find('/'));
    EXPECT_NE(run.err.find(named +
                           ": in the way: with --force the folder is to hold this run's outputs and nothing "
                           "else, and this is " +
                           c.says + ": nothing written\n"),
              std::string::npos)
        << c.args << " " << c.inTheWay << "\n"
        << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    // The earlier output, which could have been removed by itself, stays too: one entry in the way
    // stops the whole run before any removal.
    EXPECT_EQ(run.files, files) << c.args << " " << c.inTheWay;
  }
  // Of several, the first by name is named, and the others counted.
  std::map<std::string, std::string> files = Study();
  // O/c/d puts a folder c in O, so three entries are in the way: a is named, and b and c make the
  // 2 more.
  files["O/b"] = files["O/a"] = files["O/c/d"] = "MINE";
  CommandResult several = RunCommand("export --force -o O D.DAT", {files});
  EXPECT_EQ(several.status, 1);
  EXPECT_NE(several.err.find("O/a: in the way: "), std::string::npos) << several.err;
  EXPECT_NE(several.err.find(" (2 more in the way): nothing written\n"), std::string::npos) << several.err;
  // The current folder, export's default, holds the data files: --force
  // replaces the tables in it and removes nothing.
  files = Study();
  // Without --pooled export does not write this table. In a folder given with -o it would be
  // removed as an earlier output; here it has to stay.
  files["transitions_pooled.csv"] = "EARLIER";
  CommandResult here = RunCommand("export --force D.DAT", {files});
  EXPECT_EQ(here.status, 0) << here.err;
  EXPECT_EQ(here.files["transitions_pooled.csv"], "EARLIER");
  EXPECT_FALSE(here.files["sessions.csv"].empty());
}

TEST(OutputForce, ARunThatFailsRemovesNothingEarlier) {
  // An input that fails, or none selected: the earlier output stays.
  struct Case {
    // earlier is a name this run would not write but a successful run with --force would remove,
    // so its survival shows that a failed run skips the removal.
    std::string args, earlier, told;
  } cases[] = {
      {"plot --format png -o O D.DAT MISSING.DAT", "E.DAT-0001.png", "MISSING.DAT: "},
      {"plot --format png -o O --subject NOBODY D.DAT", "E.DAT-0001.png", "the filters selected none"},
      {"export -o O D.DAT MISSING.DAT", "transitions_pooled.csv", "MISSING.DAT: "},
      {"summary -o O --subject NOBODY D.DAT", "groups.tsv", "the filters selected none"},
      {"report --output-dir O MISSING.DAT D.DAT", "E.DAT.PRN", "MISSING.DAT: "},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> files = Study();
    files["O/" + c.earlier] = "EARLIER";
    CommandResult run = RunCommand(c.args + " --force --verbose", {files});
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_NE(run.err.find(c.told), std::string::npos) << c.args << "\n" << run.err;
    EXPECT_EQ(run.files["O/" + c.earlier], "EARLIER") << c.args;
    EXPECT_EQ(run.err.find("earlier output"), std::string::npos) << c.args << "\n" << run.err;
  }
}

TEST(OutputFolders, AFolderForOutputsIsMadeWithTheFoldersAboveItAndGoesWhenNothingIsKept) {
  struct Case {
    // Each args has to end in D.DAT: the failing run below cuts those five characters and puts
    // MISSING.DAT in their place.
    std::string args, output;
  } cases[] = {
      {"report --output-dir new/deep/OUT D.DAT", "new/deep/OUT/D.DAT.PRN"},
      {"plot --format svg -o new/deep/OUT D.DAT", "new/deep/OUT/D.DAT-0001.svg"},
      {"export -o new/deep/OUT D.DAT", "new/deep/OUT/sessions.csv"},
      {"summary --format csv -o new/deep/OUT D.DAT", "new/deep/OUT/groups.csv"},
  };
  for (const Case& c : cases) {
    CommandResult made = RunCommand(c.args, {Study()});
    EXPECT_EQ(made.status, 0) << c.args << "\n" << made.err;
    EXPECT_FALSE(made.files[c.output].empty()) << c.args;
    // Nothing kept: the folders made go again, and one that was there stays.
    CommandResult failed = RunCommand(c.args.substr(0, c.args.size() - 5) + "MISSING.DAT", {Study(), -1, "mkdir new"});
    EXPECT_EQ(failed.status, 1) << c.args;
    // mkdir new runs first, so new was there before the command and stays, while deep and OUT,
    // made by it, are gone.
    EXPECT_EQ(failed.folders, (std::set<std::string>{"a", "b", "new"})) << c.args;
  }
  // A file where a folder is due.
  std::map<std::string, std::string> files = Study();
  files["new"] = "A FILE";
  CommandResult run = RunCommand("report --output-dir new/OUT D.DAT", {files});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vigilon-support report: new/OUT: Not a directory\n");
  EXPECT_EQ(run.files, files);
}

TEST(StandardInput, ADashReadsStandardInputAsTheFileItHolds) {
  // Piped, standard input is read as the file would be, by every command,
  // and by those that read a file twice (one PDF of every session).
  struct Case {
    std::string args, sameAs, file;
  } cases[] = {
      {"report -", "report D.DAT", "D.DAT"},
      {"check -", "check D.DAT", "D.DAT"},
      // What lies beyond the end-of-file mark is looked at on the copy too.
      {"check -", "check M.DAT", "M.DAT"},
      {"export --format tsv -o T -", "export --format tsv -o T D.DAT", "D.DAT"},
      {"merge -o M -", "merge -o M D.DAT", "D.DAT"},
  };
  for (const Case& c : cases) {
    CommandResult piped = RunCommand(c.args, {Study(), -1, "", c.file});
    CommandResult named = RunCommand(c.sameAs, {Study()});
    EXPECT_EQ(piped.status, 0) << c.args << "\n" << piped.err;
    EXPECT_EQ(named.status, 0) << c.sameAs;
    // Two runs that both gave nothing would match, so the named run must print or write something
    // first.
    EXPECT_FALSE(named.out.empty() && named.files == Study()) << c.sameAs << " gave something";
    // What names the file differs: the table's file column, check's line.
    auto named_ = [](std::string text, const std::string& from, const std::string& to) {
      // Moving on by to.size() steps over the text just put in, so a replacement that contains
      // from is not found again and the loop ends.
      for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
      return text;
    };
    EXPECT_EQ(piped.out, named_(named.out, c.file + ":", "-:")) << c.args;
    // Renaming goes the other way for files: a row starting with a dash and a tab gets the input's
    // name. The newline in front ties the match to the first column, so a dash in another cell
    // stays.
    for (const auto& [name, bytes] : named.files)
      EXPECT_EQ(named_(piped.files[name], "\n-\t", "\n" + c.file + "\t"), bytes) << c.args << " " << name;
  }
  CommandResult plot = RunCommand("plot --verbose -o P.pdf -", {Study(), -1, "", "D.DAT"});
  EXPECT_EQ(plot.status, 0) << plot.err;
  EXPECT_NE(plot.err.find("1 file, 2 sessions read, 2 reported"), std::string::npos) << plot.err;
  CommandResult pdf = RunCommand("pdf --verbose -o P.pdf -", {Study(), -1, "", "R.PRN"});
  EXPECT_EQ(pdf.status, 0) << pdf.err;
  EXPECT_NE(pdf.err.find("to P.pdf (new), 1 page"), std::string::npos) << pdf.err;
}

TEST(StandardInput, ASignalWhileStandardInputIsCopiedEndsTheRunAndLeavesNothing) {
  // A writer that holds the pipe open and sends nothing more: Ctrl-C ends
  // the wait for it.
  TempDir dir;
  for (const auto& [name, bytes] : Study()) {
    std::filesystem::create_directories(std::filesystem::path(dir.path + "/" + name).parent_path());
    WriteFileBytes(dir.path + "/" + name, bytes);
  }
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // 100 bytes fit in the pipe's buffer, so this write returns although nobody reads yet.
  ASSERT_EQ(write(pipeEnds[1], kData.data(), 100), 100);  // a start, then nothing
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[0], 0);
    close(pipeEnds[0]);
    // Leaves the parent as the pipe's only writer, so the parent alone decides when input ends.
    close(pipeEnds[1]);
    if (chdir(dir.path.c_str()) != 0) _exit(127);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 2);
    execl(VIGILON_BINARY, VIGILON_BINARY, "report", "-o", "OUT.PRN", "-", static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and stream buffers the child
    // inherited from the test process.
    _exit(127);
  }
  close(pipeEnds[0]);
  // Until the copy has begun: the command holds its unnamed copy open.
  auto copying = [&] {
    // On Linux the link of an open descriptor whose file was unlinked ends in (deleted), which
    // marks the copy. Signalling before it exists would test another moment of the run.
    for (const OpenFile& file : OpenFilesOf(child))
      if (file.target.ends_with("(deleted)")) return true;
    return false;
  };
  if (!WaitUntil(copying)) {
    // FAIL returns from the test at once, so the child is killed and reaped and the pipe closed
    // first.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(pipeEnds[1]);
    FAIL() << "the command held no copy of standard input open within 20 s";
  }
  kill(child, SIGINT);
  int raw = 0;
  // A command that goes on waiting for the writer is failed, not waited on.
  bool ended = false;
  // waitpid with WNOHANG returns 0 while the child runs and its pid once it has ended. 1000 rounds
  // of 10 ms give the 10 s of the message below.
  for (int i = 0; i < 1000 && !(ended = waitpid(child, &raw, WNOHANG) == child); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &raw, 0);
  }
  // Closed only now: an earlier close would give the command end of file, and it could finish
  // without the signal.
  close(pipeEnds[1]);
  ASSERT_TRUE(ended) << "still waiting for standard input 10 s after the signal";
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by the signal itself, not by the command";
  // 128 plus SIGINT's number, 2: the shell convention, returned here by the command itself as an
  // ordinary exit.
  EXPECT_EQ(WEXITSTATUS(raw), 130);
  EXPECT_EQ(CollectFiles(dir.path), Study());
}

TEST(StandardInput, ADashTwiceATerminalOrABadFileIsToldInOneLine) {
  struct Case {
    std::string args;
    CommandSetup setup;
    int status;
    // Compared as a prefix, so the last case can leave open the reason that follows. Misuse of the
    // dash gives status 2, input that is not a data file gives 1.
    std::string err;
  } cases[] = {
      {"report - -",
       {Study(), -1, "", "D.DAT"},
       2,
       "vigilon-support report: standard input (-) is given 2 times: it can be read once\n"},
      {"report -",
       {Study(), -1, "", "", true},
       2,
       "vigilon-support report: - reads a data file from standard input, which is a terminal: pipe one in, or name "
       "it\n"},
      {"report -", {Study(), -1, "", "R.PRN"}, 1, "vigilon-support report: standard input: "},
  };
  for (const Case& c : cases) {
    CommandResult run = RunCommand(c.args, c.setup);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

}  // namespace
}  // namespace vigilon::testing
