// The command-line front end through the real binary: each command gives
// the bytes of the menu's job for the same inputs, and failures are told
// without harm to the output.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commands/record_filter.h"
#include "tests/binary_run.h"
#include "tests/command_run.h"
#include "tests/study_files.h"

namespace vigilon::testing {
namespace {

// Twelve behaviours (the extended key), one description long enough to be
// broken by the printer's 80 columns, two conditions, no menu.
const std::string kSpec12 = [] {
  // The lines stand in the order the specification file needs them: the number of behaviours
  // first, then that many descriptions, so the 12 here must agree with the loop's bound below.
  std::string spec = "12\r\n";
  for (int k = 1; k <= 12; ++k)
    spec += (k == 3 ? std::string("STRETCHED ATTEND POSTURE LONG") : "BEHAVIOUR " + std::to_string(k)) + "\r\n";
  // After the descriptions come minutes, seconds per interval, the number of conditions and the
  // number of menu selections, then the condition names and the unit. 10 minutes at 30 seconds
  // give 20 intervals, which is what the records of kData12 hold and what their headers say with
  // 010 and 030.
  return spec + "10\r\n30\r\n2\r\n0\r\nSALINE\r\nDRUG A\r\nGRAMS\r\n";
}();

// Three sessions of two behaviours, 90 intervals each: tables over two pages.
const std::string kData2 = Record("RAT01 061587 093000 0253 2 090 060 3 ABC", 2, 90) +
                           Record(Header("RAT02", "090", "060", '1'), 2, 90, 2) +
                           Record(Header("MOU03", "090", "060", '2'), 2, 90, 3);
// Two sessions of twelve behaviours, 20 intervals of 30 seconds.
const std::string kData12 = Record(Header("RAT11", "010", "030", '1', " 0"), 12, 20, 1) +
                            Record(Header("RAT12", "010", "030", '2', " 0"), 12, 20, 2);
// A GROVA sequence section after the sessions.
const std::string kSequence = "1 2\r\n2 1\r\n1 2\r\n3 0\r\n";

// Builds the keystrokes that take the menu through job 3 and write R.TXT. With Job3Keys('1',
// false, "DATA.DAT", "YQ") the keys are 3, Y, 1, two empty answers, Y, DATA.DAT, an empty answer,
// R.TXT, an empty answer, then Y and Q, each ended by a carriage return. The order is that of the
// program's questions, so a question added or moved there shifts the answers that follow it.
std::string Job3Keys(char specChoice, bool hidden, const std::string& data, const std::string& answers = "") {
  std::string keys = std::string("3\rY\r") + specChoice + "\r\r" + (hidden ? "Y\r" : "\r");
  // An empty answers string reports the records without asking, while a filled one turns on the
  // question at each record. So "no answers" means every record, not none.
  keys += answers.empty() ? "N\r" : "Y\r";
  keys += data + "\r\rR.TXT\r\r";
  // One key and a return for each record asked about: Y reports it, N skips it, and Q ends the
  // job, so the string may be shorter than the number of records.
  for (char answer : answers) keys += std::string(1, answer) + "\r";
  return keys;
}

// Job 3 and report --append agree on a file with an end-of-file mark near
// its end: the text goes over the mark, and a file that gets nothing stays
// byte for byte as it was.
TEST(Commands, AppendingOverAnEndOfFileMarkIsOneRule) {
  // The hex escape ends before the T, which is no hex digit, so this is OLD, CR LF, the one byte
  // 1A and then TAIL. The bytes after the mark show whether the old tail is dropped together with
  // the mark.
  const std::string old = "OLD\r\n\x1aTAIL";
  std::map<std::string, std::string> files = {{"SPEC.DOC", kSpec2}, {"DATA.DAT", kData2}, {"R.TXT", old}};
  // Q at the first record ends the job before anything is reported, so R.TXT must keep even the
  // mark and its tail.
  BinaryRun nothing = RunBinary(Job3Keys('1', false, "DATA.DAT", "Q"), files);
  EXPECT_EQ(nothing.files["R.TXT"], old) << "job 3, nothing reported";
  // No session of kData2 has the subject NONE, so the command reads the whole file and yet has
  // nothing to append.
  CommandResult none = RunCommand("report -q --append --subject NONE -o R.TXT DATA.DAT", {files});
  EXPECT_EQ(none.files["R.TXT"], old) << "report, nothing selected";
  // Y then Q reports the first record and stops, which is the same choice as --records 1 below.
  BinaryRun one = RunBinary(Job3Keys('1', false, "DATA.DAT", "YQ"), files);
  CommandResult first = RunCommand("report -q --append --records 1 -o R.TXT DATA.DAT", {files});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.files["R.TXT"], one.files["R.TXT"]);
  // rfind with position 0 can match at the very start alone, so this is a "starts with" check: the
  // text before the mark is kept.
  EXPECT_EQ(first.files["R.TXT"].rfind("OLD\r\n", 0), 0u);
  EXPECT_EQ(first.files["R.TXT"].find('\x1a'), std::string::npos) << "written over the mark";
  // Job 2 opens the new file for each source, merge --append once: the same
  // bytes, an empty source first or not.
  for (const std::string& a : {std::string(), std::string("X\r\n")}) {
    // The map is built anew in each round, so both runs start from the same R.TXT, and the first
    // round has an empty A.DAT.
    std::map<std::string, std::string> sources = {{"A.DAT", a}, {"B.DAT", "Y\r\n"}, {"R.TXT", old}};
    // After R.TXT and the empty answer behind it come two returns for each source, so four for
    // A.DAT and B.DAT. The number of returns has to follow the number of sources.
    BinaryRun job2 = RunBinary("2\rA.DAT\rB.DAT\r\rR.TXT\r\r\r\r\r\r", sources);
    CommandResult merged = RunCommand("merge -q --append -o R.TXT A.DAT B.DAT", {sources});
    EXPECT_EQ(merged.files["R.TXT"], job2.files["R.TXT"]) << "first source: " << a.size() << " bytes";
    // The mark and TAIL are both gone: the new text starts where the mark stood, and nothing of
    // the old end may show behind it even when the new text is shorter.
    EXPECT_EQ(merged.files["R.TXT"], "OLD\r\n" + a + "Y\r\n");
  }
}

// Job 3's R.TXT is the yardstick, and the report command has to give the same bytes twice: into a
// file with the specification found by itself, and on standard output with --spec. This keeps the
// two ways into the report from drifting apart.
TEST(Commands, ReportIsJob3sFile) {
  struct Case {
    const char* name;
    char specChoice;
    const char* specFile;
    std::string spec, data;
    bool hidden;
  };
  for (const Case& c : {Case{"two behaviours", '1', "SPEC.DOC", kSpec2, kData2, false},
                        Case{"hidden condition", '1', "SPEC.DOC", kSpec2, kData2, true},
                        Case{"extended key", '2', "SPEC2.DOC", kSpec12, kData12 + kSequence, false}}) {
    // One specification file lies in the folder in each case, which is what lets the first report
    // run below go without --spec, whether the name is SPEC.DOC or SPEC2.DOC.
    std::map<std::string, std::string> files = {{c.specFile, c.spec}, {"DATA.DAT", c.data}};
    BinaryRun job3 = RunBinary(Job3Keys(c.specChoice, c.hidden, "DATA.DAT"), files);
    ASSERT_EQ(job3.status, 0) << c.name << job3.err;
    const std::string& expected = job3.files["R.TXT"];
    // Indexing the map gives an empty string for a file that was not written, so the size is
    // checked first. Without it two empty outputs could pass as equal.
    ASSERT_GT(expected.size(), 1000u) << c.name;
    std::string hide = c.hidden ? " --hide-condition" : "";
    CommandResult toFile = RunCommand("report -o OUT.PRN" + hide + " DATA.DAT", {files});
    EXPECT_EQ(toFile.status, 0) << c.name << toFile.err;
    EXPECT_EQ(toFile.files["OUT.PRN"], expected) << c.name;
    CommandResult toOut =
        RunCommand("report --verbose --spec " + std::string(c.specFile) + hide + " DATA.DAT", {files});
    // The summary of --verbose goes to standard error, so standard output must still be the bare
    // report, byte for byte.
    EXPECT_EQ(toOut.out, expected) << c.name;
    // kData2 holds three sessions and the extended data two. The sequence section behind those two
    // must not count as a session.
    EXPECT_NE(toOut.err.find("1 file, " + std::to_string(c.data == kData2 ? 3 : 2) + " sessions read"),
              std::string::npos)
        << toOut.err;
  }
}

TEST(Commands, ReportAppendsAsJob3DoesAndRefusesAnExistingFileWithoutAppend) {
  // An old report file that ends in an end-of-file mark: job 3 writes over it.
  std::map<std::string, std::string> files = {{"SPEC.DOC", kSpec2}, {"DATA.DAT", kData2}, {"R.TXT", "OLD\r\n\x1a"}};
  BinaryRun job3 = RunBinary(Job3Keys('1', false, "DATA.DAT"), files);
  ASSERT_EQ(job3.status, 0);
  // Both runs begin with their own copy of the same files, so the append starts from the old R.TXT
  // and not from the one job 3 has just written.
  CommandResult appended = RunCommand("report --verbose --append -o R.TXT DATA.DAT", {files});
  EXPECT_EQ(appended.status, 0) << appended.err;
  EXPECT_EQ(appended.files["R.TXT"], job3.files["R.TXT"]);
  EXPECT_NE(appended.err.find("to R.TXT (appended)"), std::string::npos) << appended.err;

  CommandResult refused = RunCommand("report -o R.TXT DATA.DAT", {files});
  // Status 1 stands for work that could not be done. A command line or setting that is wrong in
  // itself gives 2, as the bad date and the bad timeout further down do.
  EXPECT_EQ(refused.status, 1);
  // The refusal has to come before the file is opened for writing, or the old text and its mark
  // would be lost.
  EXPECT_EQ(refused.files["R.TXT"], "OLD\r\n\x1a");
  EXPECT_EQ(refused.err,
            "vigilon-support report: R.TXT: the file exists (give --append to add to it or --force to replace it)\n");

  // Nothing to add (the only data file is missing): the mark stays, as job 3
  // leaves a file it never wrote to.
  CommandResult nothing = RunCommand("report --append -o R.TXT MISSING.DAT", {files});
  EXPECT_EQ(nothing.status, 1);
  EXPECT_EQ(nothing.files["R.TXT"], "OLD\r\n\x1a");
}

// Each filter is held against the same choice made by hand in the menu. The data were laid out for
// it: the subjects are RAT01, RAT02 and MOU03, and the second session is the one with condition 1.
TEST(Commands, FiltersSkipRecordsAsIfAnsweredN) {
  // Job 3 asked at every record: Y, N, Y.
  std::map<std::string, std::string> files = {{"SPEC.DOC", kSpec2}, {"DATA.DAT", kData2}};
  BinaryRun job3 = RunBinary(Job3Keys('1', false, "DATA.DAT", "YNY"), files);
  ASSERT_EQ(job3.status, 0) << job3.err;
  const std::string& expected = job3.files["R.TXT"];
  // Three ways to choose sessions 1 and 3. Repeated --condition options add up, so 3 and 2 leave
  // out the session with condition 1. In the pattern, RAT01 and MOU03 match letter by letter while
  // RAT02 fails at [13]. Filters of different kinds must hold together: --records 1-3 lets all
  // three through and the conditions then drop the second.
  for (const char* filter :
       {"--condition 3 --condition 2", "--subject '[RM][AO]?0[13]'", "--records 1-3 --condition 2 --condition 3"}) {
    CommandResult run = RunCommand(std::string("report -q ") + filter + " DATA.DAT", {files});
    EXPECT_EQ(run.status, 0) << filter << run.err;
    EXPECT_EQ(run.out, expected) << filter;
  }
  // Record 1 was written on 06-15-87, records 2 and 3 on 01-02-88.
  BinaryRun firstOnly = RunBinary(Job3Keys('1', false, "DATA.DAT", "YQ"), files);
  // The range mixes both date forms and ends one day before sessions 2 and 3, so it would catch an
  // end read as a later day. A single record and the range 1-1 must mean the same.
  for (const char* filter : {"--date 06-15-87..1988-01-01", "--date 061587", "--records 1", "--records 1-1"}) {
    CommandResult run = RunCommand(std::string("report -q ") + filter + " DATA.DAT", {files});
    EXPECT_EQ(run.out, firstOnly.files["R.TXT"]) << filter;
  }
  // A filter that selects nothing is no success.
  CommandResult none = RunCommand("report --verbose --subject 'X*' DATA.DAT", {files});
  // A script can tell from the status that nothing came out, even though the data file itself was
  // read without trouble.
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("vigilon-support report: the filters selected none of the 3 sessions read: nothing "
                          "written\n"),
            std::string::npos)
      << none.err;
  EXPECT_NE(none.err.find("3 sessions read, 0 reported"), std::string::npos) << none.err;
  // There is no month 13, so the value is refused as a bad command line with status 2, and the
  // message names the option at fault.
  CommandResult bad = RunCommand("report --date 13-45-87 DATA.DAT", {files});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--date"), std::string::npos) << bad.err;
}

// A two-digit year from 70 on belongs to the 1900s and one below 70 to the 2000s: 01-01-70 gives
// 19700101 and 12-31-69 gives 20691231. A year of four digits is taken as it stands.
TEST(Commands, DatesAreReadWithTheExportsCenturyRule) {
  struct Case {
    const char* text;
    long date;  // YYYYMMDD, 0: refused
  };
  // The pairs sit on the edges of the rule. 02-29-00 is a real day because 00 becomes 2000, a leap
  // year, while 1999-02-29 and 02-30-87 are days that do not exist. 6-15-87 is refused because the
  // month needs both digits.
  const Case cases[] = {
      {"06-15-87", 19870615}, {"061587", 19870615},     {"1987-06-15", 19870615}, {"01-01-70", 19700101},
      {"12-31-69", 20691231}, {"2000-02-29", 20000229}, {"02-29-00", 20000229},   {"1999-02-29", 0},
      {"02-30-87", 0},        {"13-01-87", 0},          {"6-15-87", 0},           {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(cli::ParseDate(c.text).value_or(0), c.date) << c.text;
}

// Job 1's printer file is the yardstick for the print command. The extended specification is used
// because its long description is what makes a printout differ from a report file.
TEST(Commands, PrintIsJob1sPrintout) {
  std::map<std::string, std::string> files = {{"SPEC2.DOC", kSpec12}, {"DATA.DAT", kData12 + kSequence}};
  BinaryRun job1 = RunBinary("1\rY\r2\r\r\rN\rDATA.DAT\r\rY\r", files);
  ASSERT_EQ(job1.status, 0) << job1.err;
  const std::string& expected = job1.files["LPT1.TXT"];
  // Makes certain that the keys led job 1 into the sequence section. Otherwise the match with
  // --sequence below would prove nothing about it, and the cut made at this heading further down
  // would find no place to cut.
  ASSERT_NE(expected.find("BEHAVIOR SEQUENCE DATA"), std::string::npos);
  CommandResult print = RunCommand("print --sequence --printer P.TXT DATA.DAT", {files});
  EXPECT_EQ(print.status, 0) << print.err;
  EXPECT_EQ(print.files["P.TXT"], expected);
  // The printer breaks the long description; the report file does not.
  CommandResult report = RunCommand("report -q DATA.DAT", {files});
  // The report is held against the same length from the start of the printout, so a difference
  // must lie in the text itself and not merely in the sequence section that follows in the
  // printout.
  EXPECT_NE(report.out, expected.substr(0, report.out.size()));
  // One print job a session, as the menu sends them.
  CommandResult piped = RunCommand("print --printer '|cat >> PIPED.TXT' DATA.DAT", {files});
  EXPECT_EQ(piped.status, 0) << piped.err;
  // Without --sequence the printout is everything before that heading, and the search includes the
  // three blanks of its indent so that they are cut too. The pipe command appends with >>, as a
  // command started anew for each session would otherwise keep the last one's text alone.
  EXPECT_EQ(piped.files["PIPED.TXT"], expected.substr(0, expected.find("   BEHAVIOR SEQUENCE DATA")));
  CommandResult missing = RunCommand("print --printer NO/SUCH/LPT DATA.DAT", {files});
  // A printer path whose folder is missing is found out before any printing, so it counts as a
  // wrong setting (2) and not as a failed job (1).
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "vigilon-support print: the printer's folder 'NO/SUCH' does not exist\n");
  // The printer's timeout comes from the environment, as for the menu's printer.
  CommandResult slow =
      RunCommand("print -q --printer '|sleep 5' DATA.DAT", {files, -1, "export VIGILON_PRINTER_TIMEOUT=0.3"});
  // 0.3 seconds is told as 300 ms, far below the 5 seconds the printer command sleeps, so the run
  // ends by the timeout and not by the command finishing.
  EXPECT_EQ(slow.status, 1);
  EXPECT_EQ(slow.err,
            "vigilon-support print: the printer command 'sleep 5' failed (no answer for 300 ms)\n"
            "vigilon-support print: 1 print job never printed\n");
  CommandResult bad = RunCommand("print --printer P.TXT DATA.DAT", {files, -1, "export VIGILON_PRINTER_TIMEOUT=soon"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "vigilon-support print: bad VIGILON_PRINTER_TIMEOUT 'soon' (expected seconds)\n");
  // A timeout that is no number stops the command before it opens the printer, so no empty P.TXT
  // is left behind.
  EXPECT_EQ(bad.files.count("P.TXT"), 0u);
}

// The first half holds the merge command to job 2's bytes, the second goes past the number of
// sources the menu takes, where the expected text has to be built by hand.
TEST(Commands, MergeIsJob2sFileForAnyNumberOfSources) {
  // Each line tests one rule of the field-by-field copy: two fields on a line, blanks around a
  // field, a comma inside quotes, and a line end inside quotes.
  const std::string a = "12, 34\r\n  AB  \r\n\"SMITH, J\"\r\n\"TWO\r\nLINES\"\r\n";
  const std::string b = Record(Header("RAT05"));
  std::map<std::string, std::string> files = {
      {"A.DAT", a}, {"B.DAT", b}, {"EMPTY.DAT", ""}, {"NEW.DAT", "OLD\r\n\x1a"}};
  // The same file may be named twice, and an empty one may stand between others. Both must leave
  // the command and the menu in agreement.
  std::string keys = "2\rA.DAT\rEMPTY.DAT\rB.DAT\rA.DAT\r\rNEW.DAT\r\r";
  // Two returns for each of the four sources, the empty and the repeated one included.
  for (int i = 0; i < 4; ++i) keys += "\r\r";
  BinaryRun job2 = RunBinary(keys, files);
  ASSERT_EQ(job2.status, 0) << job2.err;
  CommandResult merged = RunCommand("merge --append -o NEW.DAT A.DAT EMPTY.DAT B.DAT A.DAT", {files});
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(merged.files["NEW.DAT"], job2.files["NEW.DAT"]);

  // Twenty-five sources: more than the menu's twenty.
  std::string sources;
  std::string expected;
  for (int i = 0; i < 25; ++i) {
    sources += i % 2 ? " A.DAT" : " B.DAT";
    // An odd turn adds A.DAT in its copied form: "12, 34" becomes two lines and AB loses its
    // blanks, while the two quoted fields keep their quotes since a comma or a line end stands
    // inside them. B.DAT comes through unchanged. With 25 turns starting at 0, B.DAT is copied 13
    // times and A.DAT 12 times.
    expected += i % 2 ? "12\r\n34\r\nAB\r\n\"SMITH, J\"\r\n\"TWO\r\nLINES\"\r\n" : b;
  }
  CommandResult many = RunCommand("merge -o ALL.DAT" + sources, {files});
  EXPECT_EQ(many.status, 0) << many.err;
  EXPECT_EQ(many.files["ALL.DAT"], expected);
  CommandResult refused = RunCommand("merge -o NEW.DAT A.DAT", {files});
  EXPECT_EQ(refused.status, 1);
  // Without --append or --force an existing output is left alone, mark included, by the same rule
  // as for report.
  EXPECT_EQ(refused.files["NEW.DAT"], "OLD\r\n\x1a");
}

// The lines the field-by-field copy changed are told in one warning: how
// many of the run's, and the first, escaped; sources copied as they stand
// are not.
TEST(Commands, MergeWarnsOfTheLinesItChanged) {
  const std::string b = Record(Header("RAT05"));
  std::map<std::string, std::string> files = {
      {"A.DAT", "12, 34\r\n  AB  \r\n\"SMITH, J\"\r\n"}, {"B.DAT", b}, {"C.DAT", "\x1b[2J, 5\r\n"}};
  CommandResult changed = RunCommand("merge -o NEW.DAT B.DAT A.DAT C.DAT", {files});
  EXPECT_EQ(changed.status, 0) << changed.err;
  // The 3 lines are "12, 34" and the padded AB of A.DAT and the one line of C.DAT. The quoted
  // SMITH, J is not counted, since its quotes are needed for the comma and stay.
  EXPECT_EQ(changed.err,
            "vigilon-support merge: warning: the merge changed 3 lines of its sources, as it copies field by field (a "
            "line of several fields gives a line each; blanks around a field, quotes and NUL bytes are dropped; lines "
            "end in CR LF); the first: A.DAT line 1, \"12, 34\\r\\n\" → \"12\\r\\n34\\r\\n\"\n");
  // The escape byte of C.DAT reaches the output file as it is; it is made visible in the warning
  // and nowhere else.
  EXPECT_EQ(changed.files["NEW.DAT"], b + "12\r\n34\r\nAB\r\n\"SMITH, J\"\r\n\x1b[2J\r\n5\r\n");
  // With C.DAT alone its line becomes the first one told, and the raw escape byte must appear as
  // \e so that the message cannot clear the user's screen.
  CommandResult escaped = RunCommand("merge -o NEW.DAT C.DAT", {files});
  EXPECT_NE(escaped.err.find("C.DAT line 1, \"\\e[2J, 5\\r\\n\" → \"\\e[2J\\r\\n5\\r\\n\"\n"), std::string::npos)
      << escaped.err;
  CommandResult asItStands = RunCommand("merge -o NEW.DAT B.DAT B.DAT", {files});
  EXPECT_EQ(asItStands.status, 0);
  EXPECT_EQ(asItStands.err, "");
}

// Working on several files at once must not show in the output: the text comes in the order of the
// arguments, whichever file is finished first.
TEST(Commands, JobsDoNotChangeTheBytes) {
  std::map<std::string, std::string> files = {{"SPEC.DOC", kSpec2}};
  std::string names;
  for (int i = 0; i < 12; ++i) {
    std::string name = "D" + std::to_string(i) + ".DAT";
    // The files grow from 10 to 43 intervals, so they take different amounts of work. The header's
    // minutes, 010 to 043, are made from the same expression as the number of intervals, and the
    // two must stay equal for the record to fit.
    files[name] =
        Record(Header("RAT" + std::to_string(10 + i), "0" + std::to_string(10 + i * 3)), 2, 10 + i * 3, i + 1);
    names += " " + name;
  }
  CommandResult one = RunCommand("report -q --jobs 1" + names, {files});
  CommandResult eight = RunCommand("report -q --jobs 8" + names, {files});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, eight.out);
  std::string separately;
  // The joined report must also equal twelve single runs put end to end, so nothing such as a page
  // count may carry over from one file to the next.
  for (int i = 0; i < 12; ++i) separately += RunCommand("report -q D" + std::to_string(i) + ".DAT", {files}).out;
  EXPECT_EQ(one.out, separately);
  // The third member is shell text run before the command, here to create the folder the reports
  // go into.
  CommandResult dir = RunCommand("report -q --jobs 8 --output-dir OUT" + names, {files, -1, "mkdir OUT"});
  EXPECT_EQ(dir.status, 0) << dir.err;
  // In a folder each report is named after its data file with .PRN added, so D3.DAT gives
  // D3.DAT.PRN, with the same bytes as a run on that file alone.
  EXPECT_EQ(dir.files["OUT/D3.DAT.PRN"], RunCommand("report -q D3.DAT", {files}).out);
}

}  // namespace
}  // namespace vigilon::testing

namespace vigilon::testing {
namespace {

// Where line `n` (from 1) of a file starts.
size_t LineOffset(const std::string& bytes, int n) {
  size_t offset = 0;
  for (int i = 1; i < n; ++i) offset = bytes.find("\r\n", offset) + 2;
  return offset;
}

// Three behaviours, 30 minutes at 60 seconds, no conditions and no menu selections. The two zeros
// are why the condition and the menu selection of an ordinary header bring warnings when read with
// it.
const std::string kSpec3 = "3\r\nA\r\nB\r\nC\r\n30\r\n60\r\n0\r\n0\r\nGRAMS\r\n";

// Each case puts a specification beside a data file and expects the whole line told, with the byte
// offset worked out from the data by LineOffset rather than typed in, so that it moves with the
// records.
TEST(Commands, CheckSaysWhatEachFileHoldsAndWhetherItFits) {
  // A record is one header line, one frequency for each behaviour and then 30 values for each, one
  // behaviour after the other. With three behaviours that is 1 + 3 + 90 = 94 lines.
  const std::string three = Record(Header("RAT01"), 3, 30) + Record(Header("RAT02"), 3, 30, 2);
  const std::string two = Record(Header("RAT01"), 2, 30) + Record(Header("RAT02"), 2, 30, 2);
  // Read with 3 behaviours, record 1 ends inside record 2 (whose header
  // gives 9 number fields): where the value "242" stands, a header is due.
  // Two behaviours read with three: the values run into record 2's header.
  const std::string kOutOfStepTold =
      "record 1, interval 30 of behaviour 2, byte " + std::to_string(LineOffset(two, 64)) +
      ": a header line where a value was due (\"RAT02 010288 140500 1200 1 030 060 1 XYZ\"): the record is out of "
      "step, a line of it lost or two lines joined; warning: record 1, header, byte 0: menu selection 1 is not one of "
      "the study's (0 selections); warning: record 1, header, byte 0: condition 1 is not one of the study's conditions";
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    const char* args;
    // 0 when the file fits, even if warnings are told with it; 1 when it does not fit or when
    // there was no specification to check it against.
    int status;
    // The whole line of output, or, if it starts with a semicolon, just its end. It must not be
    // empty, as its first character is looked at.
    std::string line;
  };
  // In "truncated" 89 lines are left: 63 of record 1, then a header, two frequencies and 23
  // values, so interval 24 of behaviour 1 is missing. In "more time than the interval" the 54
  // bytes after record 1 are the header with its line end (42), "1" and "2" with theirs (3 each)
  // and "7000" with its own (6). The large value itself is accepted, and the misfit is the end of
  // the file at interval 2.
  const std::vector<Case> cases = {
      {"fits",
       {{"SPEC.DOC", kSpec2}, {"D.DAT", two}},
       "D.DAT",
       0,
       "D.DAT: 2 session records, 30 intervals, 0 sequence entries, ends at the end of the file; fits SPEC.DOC"},
      {"sequence section and mark",
       {{"SPEC.DOC", kSpec2}, {"D.DAT", two + kSequence + "\x1aJUNK"}},
       "D.DAT",
       0,
       "D.DAT: 2 session records, 30 intervals, 4 sequence entries, ends at the sequence section, then an "
       "end-of-file mark and 4 trailing bytes; fits SPEC.DOC"},
      {"too few behaviours",
       {{"SPEC.DOC", kSpec2}, {"D.DAT", three}},
       "D.DAT",
       1,
       "D.DAT: 0 session records, 30 intervals, 0 sequence entries; does not fit SPEC.DOC: record 2, header, byte " +
           std::to_string(LineOffset(three, 1 + 1 + 2 + 60)) + ": a value where a header line was due (\"230\")"},
      // Read out of step: the values run into record 2's header line.
      {"too many behaviours",
       {{"SPEC.DOC", kSpec3}, {"D.DAT", two}},
       "D.DAT",
       1,
       "D.DAT: 0 session records, 30 intervals, 0 sequence entries; does not fit SPEC.DOC: " + kOutOfStepTold},
      {"truncated",
       {{"SPEC.DOC", kSpec2}, {"D.DAT", two.substr(0, LineOffset(two, 90))}},
       "D.DAT",
       1,
       "D.DAT: 1 session record, 30 intervals, 0 sequence entries; does not fit SPEC.DOC: record 2, interval 24 of "
       "behaviour 1, byte " +
           std::to_string(LineOffset(two, 90)) +
           ": the file ends inside record 2: it does not fit the specification file"},
      {"condition not of the study",
       {{"SPEC.DOC", kSpec2}, {"D.DAT", Record(Header("RAT01", "030", "060", '5'))}},
       "D.DAT",
       0,
       "D.DAT: 1 session record, 30 intervals, 0 sequence entries, ends at the end of the file; fits SPEC.DOC; "
       "warning: record 1, header, byte 0: condition 5 is not one of the study's conditions"},
      {"more time than the interval",
       {{"SPEC.DOC", kSpec2}, {"D.DAT", Record(Header("RAT01")) + Header("RAT02") + "\r\n1\r\n2\r\n7000\r\n"}},
       "D.DAT",
       1,
       "D.DAT: 1 session record, 30 intervals, 0 sequence entries; does not fit SPEC.DOC: record 2, interval 2 of "
       "behaviour 1, byte " +
           std::to_string(Record(Header("RAT01")).size() + 54) +
           ": the file ends inside record 2: it does not fit the specification file"},
      {"spec withheld",
       {{"D.DAT", three}},
       "D.DAT",
       1,
       "D.DAT: no specification file: the fit was not checked; behaviour counts that read it cleanly: 3"},
      {"infer beside a spec",
       {{"SPEC.DOC", kSpec2}, {"D.DAT", three}},
       "--infer D.DAT",
       1,
       "; behaviour counts that read it cleanly: 3"},
  };
  for (const Case& c : cases) {
    CommandResult run = RunCommand(std::string("check -q ") + c.args, {c.files});
    EXPECT_EQ(run.status, c.status) << c.name << run.err;
    if (c.line.front() == ';') {
      EXPECT_NE(run.out.find(c.line + "\n"), std::string::npos) << c.name << run.out;
    } else {
      EXPECT_EQ(run.out, c.line + "\n") << c.name;
    }
  }
  CommandResult json = RunCommand("check -q --json D.DAT", {{{"SPEC.DOC", kSpec3}, {"D.DAT", two}}});
  // Compared up to the warnings, which are checked apart. The misfit is the same as in the text
  // form, at the same offset, with the quotes inside the reason escaped, and ending is null since
  // the reading stopped before any end was reached.
  EXPECT_EQ(json.out.substr(0, json.out.find(",\"warnings\"")),
            "{\"file\":\"D.DAT\",\"spec\":\"SPEC.DOC\",\"records\":0,\"intervals\":30,\"sequenceEntries\":0,"
            "\"sequenceSections\":0,\"ending\":null,\"misfit\":{\"record\":1,\"field\":\"interval 30 of behaviour 2\","
            "\"offset\":" +
                std::to_string(LineOffset(two, 64)) +
                ",\"reason\":\"a header line where a value was due (\\\"RAT02 010288 140500 1200 1 030 060 1 XYZ\\\"): "
                "the record is out of step, a line of it lost or two lines joined\"}");
  EXPECT_NE(json.out.find(",\"warnings\":[\"record 1, header, byte 0: menu selection 1 is not one of the study's (0 "
                          "selections)\""),
            std::string::npos)
      << json.out;
  EXPECT_TRUE(json.out.ends_with(",\"fits\":false}\n")) << json.out;
  // Two specification files in the folder, one with its name in small letters, leave the choice
  // open. The command must not pick one but name both and point to --spec.
  CommandResult both = RunCommand("check D.DAT", {{{"SPEC.DOC", kSpec2}, {"spec2.doc", kSpec2}, {"D.DAT", two}}});
  EXPECT_EQ(both.status, 1);
  EXPECT_NE(both.err.find("D.DAT: both "), std::string::npos) << both.err;
  EXPECT_NE(both.err.find("--spec FILE"), std::string::npos) << both.err;
}

// The files a report over several data files is made of.
std::map<std::string, std::string> ThreeDataFiles() {
  // CUT.DAT has one whole record and 200 bytes of a second, so its failure comes after a session
  // that was read well. That is the hard case for leaving a failed file out altogether.
  return {{"SPEC.DOC", kSpec2},
          {"A.DAT", Record(Header("RAT01"))},
          {"B.DAT", Record(Header("RAT02"), 2, 30, 2)},
          {"CUT.DAT", Record(Header("RAT03")) + Record(Header("RAT04")).substr(0, 200)}};
}

TEST(Commands, AFailedFileIsToldAndTheOthersAreStillDone) {
  auto files = ThreeDataFiles();
  const std::string a = RunCommand("report -q A.DAT", {files}).out;
  const std::string b = RunCommand("report -q B.DAT", {files}).out;
  // The failures come in the order of the arguments, not in the order the files happen to fail.
  // For CUT.DAT the byte told is the file's size, as that is where the missing value would have
  // begun.
  const std::string failures =
      "vigilon-support report: MISSING.DAT: No such file or directory\n"
      "vigilon-support report: SUB: Is a directory\n"
      "vigilon-support report: CUT.DAT: record 2, interval 2 of behaviour 2, byte " +
      std::to_string(files["CUT.DAT"].size()) +
      ": the file ends inside record 2: it does not fit the specification file\n";
  // As a script runs it, standard error holds the failures, a line each;
  // --verbose adds the summary.
  for (const std::string verbose : {"", "--verbose "}) {
    CommandResult run =
        RunCommand("report " + verbose + "-o OUT.PRN A.DAT MISSING.DAT SUB CUT.DAT B.DAT", {files, -1, "mkdir SUB"});
    EXPECT_EQ(run.status, 1);
    // Nothing of CUT.DAT, not even its first, whole record.
    EXPECT_EQ(run.files["OUT.PRN"], a + b);
    // The first record of CUT.DAT counts as read but not as reported: 3 sessions read against 2
    // reported. The bytes told are those of the two good reports and nothing else.
    EXPECT_EQ(run.err, failures + (verbose.empty() ? ""
                                                   : "vigilon-support report: 5 files (3 failed), 3 sessions read, "
                                                     "2 reported, " +
                                                         std::to_string(a.size() + b.size()) +
                                                         " bytes written to OUT.PRN (new)\n"));
  }
}

// A file that ends among a record's frequencies names the missing one.
TEST(Commands, AFileEndingAmongTheFrequenciesNamesTheMissingOne) {
  const std::string record = Record(Header("RAT05"));
  const size_t afterHeader = record.find("\r\n") + 2;
  // Keeps the header and the first of the two frequency lines, so the reader stops exactly where
  // frequency 2 should begin, at the size of the cut file.
  const std::string cut = record.substr(0, record.find("\r\n", afterHeader) + 2);
  CommandResult run = RunCommand("report -q CUT.DAT", {{{"SPEC.DOC", kSpec2}, {"CUT.DAT", cut}}});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("CUT.DAT: record 1, frequency 2, byte " + std::to_string(cut.size()) +
                         ": the file ends inside record 1"),
            std::string::npos)
      << run.err;
}

// The number after the files limits how large a file the command may write, which the system
// reports as "File too large". A new output must then not exist at all, and an old one must be
// back to its former bytes.
TEST(Commands, AFullDiskLeavesTheOutputAsItWas) {
  auto files = ThreeDataFiles();
  files["OLD.PRN"] = "OLD\r\n\x1a";
  // The report of A.DAT and B.DAT is 3120 bytes: 2000 is a disk that fills.
  CommandResult fresh = RunCommand("report -o OUT.PRN A.DAT B.DAT", {files, 2000});
  EXPECT_EQ(fresh.status, 1);
  // Not even the part that did fit may stay, since a cut report could be taken for a whole one.
  EXPECT_EQ(fresh.files.count("OUT.PRN"), 0u);
  EXPECT_EQ(fresh.err, "vigilon-support report: OUT.PRN: File too large\n");
  CommandResult appended = RunCommand("report --append -o OLD.PRN A.DAT B.DAT", {files, 2000});
  EXPECT_EQ(appended.status, 1);
  // The text written over the mark before the limit was met has to be taken back and the mark put
  // in its place again.
  EXPECT_EQ(appended.files["OLD.PRN"], "OLD\r\n\x1a");
  CommandResult merged = RunCommand("merge --append -o OLD.PRN A.DAT B.DAT A.DAT B.DAT", {files, 600});
  EXPECT_EQ(merged.status, 1);
  EXPECT_EQ(merged.files["OLD.PRN"], "OLD\r\n\x1a");
  EXPECT_EQ(merged.files.size(), files.size());  // no temporary left beside it

  // A small tmpfs that fills, where this machine lets a test mount one.
  TempDir dir;
  // Mounting needs rights that many machines do not give a test; if it fails, this part is left
  // out and the checks above still count. Four times the 3120 bytes of A.DAT and B.DAT make 12480,
  // more than the 8192 the mount can hold.
  if (std::system(("mount -t tmpfs -o size=8k tmpfs '" + dir.path + "' 2>/dev/null").c_str()) == 0) {
    CommandResult full =
        RunCommand("report -o '" + dir.path + "/OUT.PRN' A.DAT B.DAT A.DAT B.DAT A.DAT B.DAT A.DAT B.DAT", {files});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("OUT.PRN: No space left on device"), std::string::npos) << full.err;
    EXPECT_NE(access((dir.path + "/OUT.PRN").c_str(), F_OK), 0);
    // Unmounted before dir goes out of scope, because a folder cannot be removed while something
    // is mounted on it.
    std::system(("umount '" + dir.path + "'").c_str());
  }
}

TEST(Commands, AnUnwritableOutputFolderIsTold) {
  auto files = ThreeDataFiles();
  TempDir dir;
  // Root may write to a folder whatever its permission bits say, so for root a read-only mount
  // takes the place of chmod 555.
  bool readOnly = geteuid() != 0
                      ? std::system(("chmod 555 '" + dir.path + "'").c_str()) == 0
                      : std::system(("mount -t tmpfs -o ro,size=8k tmpfs '" + dir.path + "' 2>/dev/null").c_str()) == 0;
  if (!readOnly) GTEST_SKIP() << "no way to make a folder unwritable here";
  CommandResult one = RunCommand("report -o '" + dir.path + "/OUT.PRN' A.DAT", {files});
  EXPECT_EQ(one.status, 1);
  // The two ways of closing the folder fail with different system errors, and the message must
  // carry the one that really happened.
  const std::string reason = geteuid() != 0 ? "Permission denied" : "Read-only file system";
  EXPECT_EQ(one.err, "vigilon-support report: " + dir.path + "/OUT.PRN: " + reason + "\n");
  // With --output-dir each data file has an output of its own, so the first failure must not hide
  // the second: both are told.
  CommandResult each = RunCommand("report -q --output-dir '" + dir.path + "' A.DAT B.DAT", {files});
  EXPECT_EQ(each.status, 1);
  EXPECT_NE(each.err.find("A.DAT.PRN: " + reason), std::string::npos) << each.err;
  EXPECT_NE(each.err.find("B.DAT.PRN: " + reason), std::string::npos) << each.err;
  if (geteuid() == 0) std::system(("umount '" + dir.path + "'").c_str());
}

// Runs the real command on much data, waits until it has written something, and only then sends
// the signal. A signal sent too early would find no output to clean up and the test would prove
// nothing. One round makes a new file and the other appends to an old one.
TEST(Commands, AnInterruptedCommandLeavesNoOutput) {
  TempDir dir;
  WriteFileBytes(dir.path + "/SPEC.DOC", kSpec2);
  std::string names;
  std::string data;
  // Long enough that the signal comes while the command works.
  for (int r = 0; r < 600; ++r) data += Record(Header("RAT" + std::to_string(10 + r % 80)), 2, 30, r % 60 + 1);
  // 80 files of 600 sessions each, 48000 sessions in all, keep two jobs busy while the test looks
  // for the first bytes.
  for (int i = 0; i < 80; ++i) {
    WriteFileBytes(dir.path + "/F" + std::to_string(i) + ".DAT", data);
    names += " F" + std::to_string(i) + ".DAT";
  }
  WriteFileBytes(dir.path + "/OLD.PRN", "OLD\r\n\x1a");
  for (const auto& [signal, output] : {std::pair{SIGINT, "-o NEW.PRN"}, std::pair{SIGTERM, "--append -o OLD.PRN"}}) {
    // exec puts the program in the shell's place under the same process number, so the signals and
    // the look at its open files reach the program and not a shell waiting for it.
    std::string command =
        "cd '" + dir.path + "' && exec " VIGILON_BINARY " report --jobs 2 " + output + names + " 2>/dev/null";
    pid_t child = fork();
    if (child == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      // Reached if the shell could not be started. _exit leaves without running the test program's
      // own exit work a second time in the child.
      _exit(127);
    }
    // Until the command is writing: the appended file has grown, or the new
    // output it holds open (unnamed until it is whole) has bytes in it.
    auto size = [&] {
      struct stat info {};
      stat((dir.path + "/OLD.PRN").c_str(), &info);
      return info.st_size;
    };
    auto writingNew = [&] {
      for (const OpenFile& file : OpenFilesOf(child)) {
        // The data files and the specification are open as well, so they are passed over by name.
        // Any other open file inside the folder is taken for the output.
        if (!file.target.starts_with(dir.path + "/") || file.target.find(".DAT") != std::string::npos ||
            file.target == dir.path + "/SPEC.DOC")
          continue;
        struct stat info {};
        // stat goes through the link to the open file itself, so the size is found even while the
        // file has no name in the folder.
        if (stat(file.link.c_str(), &info) == 0 && info.st_size > 0) return true;
      }
      return false;
    };
    const bool appending = std::string(output).find("OLD") != std::string::npos;
    // The old file has 6 bytes: OLD, CR, LF and the mark. The new text starts on top of the mark,
    // so a size above 6 shows that more than that one byte has been written.
    if (!WaitUntil([&] { return appending ? size() > 6 : writingNew(); })) {
      // The child is ended and waited for before FAIL leaves the test, so it does not go on
      // writing into a folder that is about to go.
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      FAIL() << output << ": the command wrote nothing of its output within 20 s";
    }
    kill(child, signal);
    int raw = 0;
    waitpid(child, &raw, 0);
    // The program has to catch the signal and exit by itself. If the signal had simply killed it,
    // the clean-up would not have run.
    ASSERT_TRUE(WIFEXITED(raw));
    // 130 is the shell's usual 128 + 2 for SIGINT. The program gives the same status for SIGTERM,
    // so callers have one number for "interrupted".
    EXPECT_EQ(WEXITSTATUS(raw), 130) << output;
    EXPECT_NE(access((dir.path + "/NEW.PRN").c_str(), F_OK), 0);
    // Checked in both rounds: in the first the file was not involved, in the second the appended
    // text must be gone and the mark back.
    EXPECT_EQ(ReadFileBytes(dir.path + "/OLD.PRN"), "OLD\r\n\x1a") << output;
  }
}

}  // namespace
}  // namespace vigilon::testing

namespace vigilon::testing {
namespace {

TEST(Commands, TheInteractiveProgramEndsWithTheSameSummary) {
  std::map<std::string, std::string> files = {{"SPEC.DOC", kSpec2}, {"DATA.DAT", kData2}};
  // Y, N and Q report the first session, skip the second and stop at the third. All three still
  // count as read.
  BinaryRun job3 = RunBinary(Job3Keys('1', false, "DATA.DAT", "YNQ"), files);
  ASSERT_EQ(job3.status, 0) << job3.err;
  const std::string bytes = std::to_string(job3.files["R.TXT"].size());
  EXPECT_EQ(job3.err,
            "vigilon-support: 1 file, 3 sessions read, 1 reported, " + bytes + " bytes written to R.TXT (new)\n");
  // The menu's output is put in place for the runs below, so both of them append to a file that
  // exists, which the summary tells as (appended) instead of (new).
  files["R.TXT"] = job3.files["R.TXT"];
  CommandResult report = RunCommand("report --verbose --records 1 --append -o R.TXT DATA.DAT", {files});
  // The byte count is that of the text added, not the size the file has afterwards. That is why it
  // equals the count of the run that made the file.
  EXPECT_EQ(report.err, "vigilon-support report: 1 file, 3 sessions read, 1 reported, " + bytes +
                            " bytes written to R.TXT (appended)\n");
  BinaryRun job2 = RunBinary("2\rDATA.DAT\rDATA.DAT\r\rR.TXT\r\r\r\r\r\r", files);
  // Merging copies without reading sessions, so both session counts are 0 although the sources
  // hold some. DATA.DAT is named twice, which gives twice its size.
  EXPECT_EQ(job2.err, "vigilon-support: 2 files, 0 sessions read, 0 reported, " + std::to_string(2 * kData2.size()) +
                          " bytes written to R.TXT (appended)\n");
}

}  // namespace
}  // namespace vigilon::testing

namespace vigilon::testing {
namespace {

TEST(Commands, TheCommandLineItself) {
  CommandResult version = RunCommand("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("vigilon-support ") + VIGILON_VERSION + "\n");
  for (const char* command : {"report", "print", "merge", "check"}) {
    CommandResult help = RunCommand(std::string(command) + " --help");
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_NE(help.out.find(std::string("usage: vigilon-support ") + command), std::string::npos) << help.out;
    // merge needs -o, so it is given here. Without it the complaint could be about the missing
    // option instead of --bogus.
    CommandResult bad =
        RunCommand(std::string(command) + (command == std::string("merge") ? " -o N.DAT" : "") + " --bogus X.DAT");
    EXPECT_EQ(bad.status, 2) << command;
    // Complaints go to standard error, so nothing of them can end up in a report sent through a
    // pipe.
    EXPECT_EQ(bad.out, "") << command;
    EXPECT_NE(bad.err.find("--bogus"), std::string::npos) << bad.err;
  }
  // --version after any command, even without its required arguments.
  for (const char* command : {"report", "print", "merge", "check", "export", "pdf", "plot"}) {
    CommandResult shown = RunCommand(std::string(command) + " --version");
    EXPECT_EQ(shown.status, 0) << command;
    EXPECT_EQ(shown.out, version.out) << command;
  }
  EXPECT_EQ(RunCommand("merge A.DAT").status, 2);  // no -o
  EXPECT_EQ(RunCommand("report").status, 2);       // no data file
  CommandResult noJobs = RunCommand("report --jobs 0 A.DAT");
  // A count of 0 jobs is refused and not taken as "choose for me".
  EXPECT_EQ(noJobs.status, 2);
  EXPECT_EQ(noJobs.err,
            "vigilon-support report: --jobs: '0' is not a number above 0 (try vigilon-support report --help)\n");
  CommandResult overall = RunCommand("--help");
  EXPECT_EQ(overall.status, 0);
  for (const char* word : {"--printer", "--keys", "--no-color", "VIGILON_PRINTER_TIMEOUT", "report [OPTIONS] DATA...",
                           "merge  -o NEW SOURCE...", "plot   [OPTIONS] DATA..."})
    EXPECT_NE(overall.out.find(word), std::string::npos) << word;
}

// Every help text: within the width (COLUMNS, else 80 off a terminal) and
// near it, in the program's words, never the parser's labels.
TEST(Help, IsWrappedToTheWidthInTheProgramsWords) {
  struct Width {
    // Shell text run before the command to set or clear COLUMNS.
    const char* before;
    size_t columns;
    // Holds the help from below: wrapping everything at 40 columns would keep within a width of
    // 120, but no line would then pass 85.
    size_t longestAbove;  // some line is wrapped near the width, or at least wider than 80
  };
  // A line may fill the width exactly; below 40 columns the help keeps 40;
  // a width that is no number is the default.
  for (const Width& w :
       {Width{"unset COLUMNS", 80, 68}, Width{"export COLUMNS=120", 120, 85}, Width{"export COLUMNS=50", 50, 40},
        Width{"export COLUMNS=30", 40, 34}, Width{"export COLUMNS=60x", 80, 68}}) {
    for (const char* command : {"", "report", "print", "merge", "check", "export", "pdf", "plot"}) {
      const std::string where = std::string(w.before) + " " + command;
      CommandResult help = RunCommand(std::string(command) + " --help", {{}, -1, w.before});
      ASSERT_EQ(help.status, 0) << where << help.err;
      EXPECT_EQ(help.out.rfind(std::string("usage: vigilon-support ") + command, 0), 0u) << where << help.out;
      size_t longest = 0;
      // Takes the text line by line from one line end to the next. end - start is the length in
      // bytes without the line end, and the loop stops when no further line end is found.
      for (size_t start = 0, end; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_LE(end - start, w.columns) << where << ": " << help.out.substr(start, end - start);
        longest = std::max(longest, end - start);
      }
      EXPECT_GT(longest, w.longestAbove) << where << help.out;
      // Labels and phrases that the option parser would put in by itself. One of them showing up
      // means that an option or a usage line was added without its own wording.
      for (const char* jargon :
           {"REQUIRED", " TEXT", "INT in", "Excludes", "Needs:", "Positionals", ":{", "POSITIVE", "WHOLE", " ...\n"})
        EXPECT_EQ(help.out.find(jargon), std::string::npos) << where << ": " << jargon << "\n" << help.out;
    }
  }
  struct Said {
    const char* command;
    const char* words;
  };
  // The line break in front ties an option to the start of its line, so a mention in the middle of
  // a sentence does not count.
  for (const Said& said : {Said{"export", "\n  --format csv|tsv|xlsx "}, Said{"export", "\n  --condition N "},
                           Said{"export", "; from 0 to 8\n"}, Said{"export", "\n  -o, --output PATH "},
                           Said{"export", "\nArguments:\n  DATA... "}, Said{"pdf", "\n  --paper letter|a4 "},
                           Said{"report", "not with --output\n"}, Said{"report", "not with --output-dir\n"},
                           Said{"merge", "usage: vigilon-support merge -o NEW [OPTIONS] SOURCE...\n"}}) {
    // 100 columns leave room for the phrases looked for, which a narrower width could break in
    // two.
    CommandResult help = RunCommand(std::string(said.command) + " --help", {{}, -1, "export COLUMNS=100"});
    EXPECT_NE(help.out.find(said.words), std::string::npos) << said.words << "\n" << help.out;
  }
}

// Bad command lines keep the names they tell as they are; an option the
// command takes may stand before the command's name.
TEST(Help, ErrorsKeepTheirNamesAndCommandOptionsMayComeFirst) {
  EXPECT_EQ(RunCommand("export").err, "vigilon-support export: DATA is required (try vigilon-support export --help)\n");
  EXPECT_EQ(RunCommand("report --bogus A.DAT").err,
            "vigilon-support report: the following argument was not expected: --bogus (try vigilon-support report "
            "--help)\n");
  std::map<std::string, std::string> files = {{"SPEC.DOC", kSpec2}, {"DATA.DAT", kData2}};
  const std::string printed = RunCommand("print --printer P.TXT DATA.DAT", {files}).files["P.TXT"];
  // An empty or missing P.TXT would make the comparisons below agree for the wrong reason.
  ASSERT_GT(printed.size(), 1000u);
  // The option stands before the command's name, as two words, with an equals sign, with a later
  // option of the command, and with a second option before the name. The result has to be the same
  // as in the usual order.
  for (const char* args : {"--printer P.TXT print DATA.DAT", "--printer=P.TXT print DATA.DAT",
                           "--printer P.TXT print --sequence DATA.DAT", "--printer P.TXT -j 2 print DATA.DAT"}) {
    CommandResult run = RunCommand(args, {files});
    EXPECT_EQ(run.status, 0) << args << run.err;
    EXPECT_EQ(run.err, "") << args;
    // kData2 has no sequence section, yet with --sequence the printout is expected to be longer,
    // so that run is compared by size and not by its bytes.
    if (std::string(args).find("--sequence") == std::string::npos)
      EXPECT_EQ(run.files["P.TXT"], printed) << args;
    else
      EXPECT_GT(run.files["P.TXT"].size(), printed.size()) << args;
  }
  // One the command does not take is still refused.
  CommandResult keys = RunCommand("--keys K print DATA.DAT", {files});
  EXPECT_EQ(keys.status, 2);
  EXPECT_EQ(keys.err,
            "vigilon-support print: --keys is an option of the interactive program, not of print (try "
            "vigilon-support print --help)\n");
  // LPT1.TXT is where the menu's printer writes. Its absence shows that the command was refused
  // before it printed anything.
  EXPECT_EQ(keys.files.count("LPT1.TXT"), 0u);
}

}  // namespace
}  // namespace vigilon::testing
