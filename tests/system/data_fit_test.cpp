// Whether a data file fits its study, as every command reading data files
// judges it: the misfits named with their place, nothing of a failing file
// in the outputs, --salvage, what is only odd, check without a spec file,
// and the menu program telling the truth after its screens.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "tests/binary_run.h"
#include "tests/command_run.h"
#include "tests/study_files.h"
#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

// A record of 2 behaviours and 2 intervals (a 2-minute test of 60-second
// intervals), or of `behaviours` behaviours laid out the same way.
std::string Rec(const std::string& subject, int behaviours = 2, char condition = '1') {
  return Record(Header(subject, "002", "060", condition), behaviours, 2);
}

const std::string kTwo = Rec("RAT01") + Rec("RAT02");
const std::string kSection = "3 1\r\n1 2\r\n2 1\r\n";

// Records of 3 behaviours read with a study of 2: the values run into the
// place of record 2's header, where "202" stands.
const std::string kThree = Rec("RAT01", 3) + Rec("RAT02", 3);
const std::string kThreeTold = "record 2, header, byte " + std::to_string(kThree.find("\r\n202\r\n") + 2) +
                               ": a value where a header line was due (\"202\")";

// Bytes of no text: a NUL-filled file, as a pseudo-random one (fixed seed).
std::string RandomBytes(size_t size) {
  std::mt19937 engine(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(engine() & 0xFF);
  return bytes;
}

// Every file that fails, as a command tells it ("vigilon-support CMD: FILE:
// ..." on standard error), or as check does ("FILE: ...; does not fit").
std::set<std::string> Failed(const std::string& command, const CommandResult& run,
                             const std::vector<std::string>& files) {
  std::set<std::string> failed;
  for (const std::string& file : files) {
    // A file's warnings are told on a line of their own, failing nothing.
    const std::string told = "vigilon-support " + command + ": " + file + ": ";
    for (size_t at = run.err.find(told); at != std::string::npos; at = run.err.find(told, at + 1)) {
      const std::string line = run.err.substr(at + told.size(), run.err.find('\n', at) - at - told.size());
      if (!line.starts_with("warning: ") && line.find(" warnings, the first: ") == std::string::npos)
        failed.insert(file);
    }
    const std::string out = "\n" + run.out;
    const size_t line = out.find("\n" + file + ": ");
    if (command == "check" && line != std::string::npos && out.find("; does not fit ", line) < out.find('\n', line + 1))
      failed.insert(file);
  }
  return failed;
}

// The misfits: check names the place and the reason, exits 1, and counts
// what it read.
TEST(DataFit, CheckNamesEveryMisfitWhereItIs) {
  struct Case {
    const char* name;
    std::string data;
    std::string line;  // check's line after "D.DAT: "
  } cases[] = {
      {"3 behaviours read with 2", kThree,
       "0 session records, 2 intervals, 0 sequence entries; does not fit SPEC.DOC: " + kThreeTold},
      {"an entry with no behaviour before a header", kTwo + "3 1\r\n1\r\n" + Rec("RAT03"),
       "2 session records, 2 intervals, 2 sequence entries; does not fit SPEC.DOC: sequence entry 2, byte " +
           std::to_string(kTwo.size() + 8) + ": no behaviour number (a header line follows)"},
      {"a value, numbers and a header: a record out of step", Rec("RAT01") + "102\r\n1 2\r\n" + Rec("RAT02"),
       "0 session records, 2 intervals, 0 sequence entries; does not fit SPEC.DOC: record 2, header, byte " +
           std::to_string(Rec("RAT01").size()) + ": a value where a header line was due (\"102\")"},
      {"a second section's bad behaviour", kTwo + kSection + Rec("RAT03") + "3 1\r\n1 9\r\n",
       "3 session records, 2 intervals, 5 sequence entries in 2 sections; does not fit SPEC.DOC: sequence section 2, "
       "entry 2, byte " +
           std::to_string(kTwo.size() + kSection.size() + Rec("RAT03").size() + 7) + ": behaviour 9 in a study of 2"},
      {"a behaviour the study lacks", kTwo + "3 1\r\n1 99\r\n2 1\r\n",
       "2 session records, 2 intervals, 2 sequence entries; does not fit SPEC.DOC: sequence entry 2, byte " +
           std::to_string(kTwo.size() + 7) + ": behaviour 99 in a study of 2"},
      {"a first entry the study lacks", kTwo + "3 7\r\n",
       "2 session records, 2 intervals, 1 sequence entry; does not fit SPEC.DOC: sequence entry 1, byte " +
           std::to_string(kTwo.size()) + ": behaviour 7 in a study of 2"},
      {"a subject that is no number", kTwo + "3 1\r\nX 2\r\n",
       "2 session records, 2 intervals, 2 sequence entries; does not fit SPEC.DOC: sequence entry 2, byte " +
           std::to_string(kTwo.size() + 5) + ": \"X\" where a subject number was due"},
      {"an empty line, then more", kTwo + "\r\n3 1\r\n",
       "2 session records, 2 intervals, 0 sequence entries; does not fit SPEC.DOC: record 3, header, byte " +
           std::to_string(kTwo.size()) + ": an empty line where a header line was due"},
      {"5000 NUL bytes", std::string(5000, '\0'),
       "0 session records, 0 intervals, 0 sequence entries; does not fit SPEC.DOC: record 1, header, byte 0: "
       "5000 bytes without text where a header line was due: this is no data file"},
  };
  for (const Case& c : cases) {
    const CommandResult run = RunCommand("check D.DAT", {.files = {{"SPEC.DOC", kSpec2}, {"D.DAT", c.data}}});
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.out, "D.DAT: " + c.line + "\n") << c.name;
  }
}

// One set of good and bad files: check, report, print, export and plot
// accept the same ones, and nothing of a failing file is in their outputs.
TEST(DataFit, EveryCommandAcceptsTheSameFiles) {
  const std::vector<std::string> names = {"GOOD.DAT", "ENDLINE.DAT", "NOBEH.DAT", "MERGED.DAT", "THREE.DAT",
                                          "B99.DAT",  "TRUNC.DAT",   "NUL.DAT",   "RANDOM.DAT", "SPARSE.DAT"};
  std::string truncated = kTwo;
  truncated.resize(truncated.size() - 6);
  CommandSetup setup{.files = {{"SPEC.DOC", kSpec2},
                               {"GOOD.DAT", kTwo + kSection},
                               {"ENDLINE.DAT", Rec("RAT05") + "\r\n"},
                               {"THREE.DAT", Rec("RAT09", 3) + Rec("RAT09", 3)},
                               // Odd, not a misfit: a last entry cut off after its subject.
                               {"NOBEH.DAT", Rec("RAT06") + "3 1\r\n1\r\n"},
                               // A merged archive: sessions after a sequence section.
                               {"MERGED.DAT", Rec("RAT07") + kSection + Rec("RAT08") + "1 2\r\n"},
                               {"B99.DAT", Rec("RAT09") + "3 99\r\n"},
                               {"TRUNC.DAT", truncated},
                               {"NUL.DAT", std::string(5000, '\0')},
                               {"RANDOM.DAT", RandomBytes(1 << 20)}},
                     // A sparse file of 16 MB: holes read as NUL bytes.
                     .before = "truncate -s 16M SPARSE.DAT"};
  const std::set<std::string> failing(names.begin() + 4, names.end());
  const std::string all = [&] {
    std::string list;
    for (const auto& name : names) list += " " + name;
    return list;
  }();
  struct Command {
    const char* name;
    std::string args;
    const char* output;  // a file of the outputs that names the sessions it holds
  } commands[] = {
      {"check", "check --spec SPEC.DOC" + all, nullptr},
      {"report", "report --spec SPEC.DOC -o OUT.PRN" + all, "OUT.PRN"},
      {"print", "print --sequence --spec SPEC.DOC --printer P.TXT" + all, "P.TXT"},
      {"export", "export --spec SPEC.DOC -o T" + all, "T/sessions.csv"},
      {"plot", "plot --spec SPEC.DOC --format svg -o PLOTS" + all, nullptr},
  };
  for (const Command& c : commands) {
    const CommandResult run = RunCommand(c.args, setup);
    EXPECT_EQ(run.status, 1) << c.name << run.err;
    EXPECT_EQ(Failed(c.name, run, names), failing) << c.name << run.err << run.out;
    if (c.output) {
      const std::string& out = run.files.at(c.output);
      for (const char* subject : {"RAT01", "RAT02", "RAT05", "RAT06", "RAT07", "RAT08"})
        EXPECT_NE(out.find(subject), std::string::npos) << c.name << " " << subject;
      EXPECT_EQ(out.find("RAT09"), std::string::npos) << c.name;
    }
    if (std::string(c.name) == "plot") {
      size_t images = 0;
      for (const auto& [path, bytes] : run.files) images += path.starts_with("PLOTS/");
      EXPECT_EQ(images, 6u) << "the sessions of the files that fit only";
    }
  }
}

// Two GROVA files merged: the commands read both files' sessions and both
// sections, each section on its own; merge warns that the menu's jobs stop
// at the first one.
TEST(DataFit, MergedArchivesAreReadWhole) {
  // Subject 1 goes from 2 to 1 in A's section and from 2 to 2 in B's; a
  // transition across the two sections would add 1 to 2.
  const std::string a = Rec("RAT01") + "3 1\r\n1 2\r\n1 1\r\n";
  const std::string b = Rec("RAT02") + "1 2\r\n1 2\r\n";
  CommandSetup setup{.files = {{"SPEC.DOC", kSpec2}, {"A.DAT", a}, {"B.DAT", b}}};
  const CommandResult merged = RunCommand("merge -o AB.DAT A.DAT B.DAT", setup);
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_NE(merged.err.find("vigilon-support merge: warning: A.DAT ends with a behaviour sequence section and is not "
                            "the last source: the menu's jobs stop reading AB.DAT there"),
            std::string::npos)
      << merged.err;
  EXPECT_EQ(merged.err.find("B.DAT ends with"), std::string::npos) << merged.err;
  ASSERT_EQ(merged.files.at("AB.DAT"), a + b);
  setup.files["AB.DAT"] = a + b;

  const CommandResult check = RunCommand("check AB.DAT", setup);
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out,
            "AB.DAT: 2 session records, 2 intervals, 5 sequence entries in 2 sections, ends at the sequence "
            "section; fits SPEC.DOC\n");

  const CommandResult report = RunCommand("report -o R.PRN AB.DAT", setup);
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.files.at("R.PRN").find("RAT02"), std::string::npos);

  const CommandResult exported = RunCommand("export -o T AB.DAT", setup);
  EXPECT_EQ(exported.status, 0) << exported.err;
  const std::string& sequence = exported.files.at("T/sequence.csv");
  for (const char* row : {"AB.DAT,1,1,3,1,", "AB.DAT,1,3,1,1,", "AB.DAT,2,1,1,2,", "AB.DAT,2,2,1,2,"})
    EXPECT_NE(sequence.find(std::string("\r\n") + row), std::string::npos) << row << "\n" << sequence;
  // Subject 1: 2 to 1 in section 1, 2 to 2 in section 2, and no step from
  // A's last entry to B's first.
  const std::string& transitions = exported.files.at("T/transitions.csv");
  EXPECT_EQ(transitions.substr(transitions.find('\n') + 1),
            "AB.DAT,1,1,2,REARING,1,GROOMING,1,1,1,\r\nAB.DAT,2,1,2,REARING,2,REARING,1,1,1,\r\n");

  // Every section after the last session, in file order.
  const CommandResult printed = RunCommand("print --sequence --printer P.TXT AB.DAT", setup);
  EXPECT_EQ(printed.status, 0) << printed.err;
  const std::string& page = printed.files.at("P.TXT");
  const size_t first = page.find("BEHAVIOR SEQUENCE DATA");
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(page.find("RAT02"), first);
  EXPECT_NE(page.find("BEHAVIOR SEQUENCE DATA", first + 1), std::string::npos);
}

// A file truncated in its last record: nothing of it, or with --salvage its
// whole sessions before the damage; the status is 1 either way.
TEST(DataFit, SalvageKeepsTheWholeSessionsBeforeTheFailure) {
  std::string data = kTwo;
  data.resize(data.size() - 6);  // record 2's last value is cut
  const CommandSetup setup{.files = {{"SPEC.DOC", kSpec2}, {"D.DAT", data}}};
  const std::string place = "D.DAT: record 2, interval 2 of behaviour 2, byte " + std::to_string(data.size()) +
                            ": the file ends inside record 2: it does not fit the specification file";
  for (const char* command : {"report -o OUT", "export -o OUT"}) {
    const CommandResult plain = RunCommand(std::string(command) + " D.DAT", setup);
    EXPECT_EQ(plain.status, 1) << command;
    EXPECT_NE(plain.err.find(place + "\n"), std::string::npos) << plain.err;
    EXPECT_EQ(plain.files.count("OUT"), 0u) << command << ": nothing of a failing file";

    const CommandResult kept = RunCommand(std::string(command) + " --verbose --salvage D.DAT", setup);
    EXPECT_EQ(kept.status, 1) << command;
    EXPECT_NE(kept.err.find(place + "; --salvage kept the 1 whole session record before it (the file stopped at byte " +
                            std::to_string(Rec("RAT01").size()) + ")\n"),
              std::string::npos)
        << kept.err;
    EXPECT_NE(kept.err.find("1 file (1 failed), 1 session read, 1 reported"), std::string::npos) << kept.err;
    const std::string out = kept.files.count("OUT") ? kept.files.at("OUT") : kept.files.at("OUT/sessions.csv");
    EXPECT_NE(out.find("RAT01"), std::string::npos) << command;
    EXPECT_EQ(out.find("RAT02"), std::string::npos) << command;
  }
}

// A read that the system fails part way (a drive's bad sectors, here a
// disk cut short under its file system) is no damage of what the file
// holds: --salvage does not cut the file there and keep what came before,
// since what the file holds beyond is unknown; the file fails, told in the
// system's words, and nothing of it is written.
TEST(DataFit, SalvageKeepsNothingOfAFileTheSystemCannotRead) {
  FailingReadDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "no loop device to mount here (needs root)";
  std::string data;
  for (int r = 0; data.size() < (1u << 20); ++r) data += Rec("R" + std::to_string(1000 + r % 9000));
  ASSERT_TRUE(disk.Place("D.DAT", data, 512 << 10));
  const std::string path = disk.Path() + "/D.DAT";
  for (const char* command : {"report -o OUT", "export -o OUT", "summary -o OUT"}) {
    const CommandResult run = RunCommand(std::string(command) + " --salvage --spec SPEC.DOC '" + path + "'",
                                         {.files = {{"SPEC.DOC", kSpec2}}});
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_NE(run.err.find(path + ": Input/output error"), std::string::npos) << command << ": " << run.err;
    EXPECT_EQ(run.err.find("--salvage kept"), std::string::npos) << command << ": " << run.err;
    EXPECT_EQ(run.files.count("OUT") + run.folders.count("OUT"), 0u) << command << ": nothing of a failing file";
  }
}

// What is only odd is a warning: check lists it, every command reads on
// and tells it on standard error.
TEST(DataFit, WhatIsOnlyOddIsAWarning) {
  std::string data = Rec("RAT01", 2, '5');  // a condition the study does not name
  const size_t value = data.find("\r\n101\r\n") + 2;
  data.replace(value, 3, "7000");  // 70 seconds in a 60-second interval
  const CommandSetup setup{.files = {{"SPEC.DOC", kSpec2}, {"D.DAT", data}}};
  const CommandResult check = RunCommand("check D.DAT", setup);
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out,
            "D.DAT: 1 session record, 2 intervals, 0 sequence entries, ends at the end of the file; fits "
            "SPEC.DOC; warning: record 1, header, byte 0: condition 5 is not one of the study's "
            "conditions; warning: record 1, interval 1 of behaviour 1, byte " +
                std::to_string(value) + ": 7000 hundredths of a second do not fit a 60-second interval\n");
  const CommandResult report = RunCommand("report -q -o OUT D.DAT", setup);
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.files.at("OUT").find("RAT01"), std::string::npos);
  EXPECT_EQ(report.err,
            "vigilon-support report: D.DAT: 2 warnings, the first: record 1, header, byte 0: condition 5 "
            "is not one of the study's conditions; vigilon-support check D.DAT lists them all\n");
  // The workbook's about sheet carries them too.
  CommandSetup withWorkbook = setup;
  withWorkbook.before = VIGILON_BINARY
      " export -q -o W.xlsx D.DAT && python3 -c \"import zipfile; z = "
      "zipfile.ZipFile('W.xlsx'); print(b''.join(z.read(n) for n in z.namelist()).decode('utf-8', "
      "'replace'))\" > ABOUT.TXT";
  const CommandResult workbook = RunCommand("--version", withWorkbook);
  const std::string& about = workbook.files.at("ABOUT.TXT");
  EXPECT_NE(about.find("D.DAT: 2 warnings"), std::string::npos);
  EXPECT_NE(about.find("D.DAT: record 1, interval 1 of behaviour 1, byte " + std::to_string(value) +
                       ": 7000 hundredths of a second do not fit a 60-second interval"),
            std::string::npos);
}

// Record 2 of kTwo with `what` put over its text at `at`.
std::string Damaged(const std::string& at, const std::string& what, size_t from = 0) {
  std::string data = kTwo;
  const size_t place = data.find(at, from == 0 ? Rec("RAT01").size() : from);
  data.replace(place, at.size(), what);
  return data;
}

// Each damage the rule of what a data file may hold allows is a warning
// with its place: check lists it, export reads on and tells it on standard
// error (exit 0); under --strict it is a misfit of its file (exit 1,
// nothing written), and --salvage then keeps the whole records before it.
TEST(DataFit, EveryDamageThatCanBeSeenIsAWarningWithItsPlace) {
  const size_t second = Rec("RAT01").size();
  const std::string header = "record 2, header, byte " + std::to_string(second) + ": ";
  auto value = [&](const std::string& data, const std::string& field, const std::string& text) {
    return "record 2, " + field + ", byte " + std::to_string(data.find("\r\n" + text, second) + 2) + ": ";
  };
  // Records of three 60-second intervals; in record 2 behaviour 1 took
  // time in two runs, with a frequency of 1.
  const std::string firstOfThree = Header("RAT01", "003", "060") + "\r\n1\r\n1\r\n100\r\n100\r\n0\r\n100\r\n0\r\n0\r\n";
  const std::string runs =
      firstOfThree + Header("RAT02", "003", "060") + "\r\n1\r\n1\r\n500\r\n0\r\n500\r\n1\r\n1\r\n1\r\n";
  std::string cut = kTwo;
  cut.resize(cut.size() - 2);
  struct Case {
    const char* name;
    std::string data;
    std::string warning;  // check's, after "warning: "
  } cases[] = {
      {"a letter in the date", Damaged("010288", "01l288"),
       header + "the date \"01l288\" (positions 7-12) is not six digits (MMDDYY)"},
      {"a month 13", Damaged("010288", "130288"), header + "the date \"130288\" is not a calendar date (MMDDYY)"},
      {"an hour 25", Damaged("140500", "250500"), header + "the time \"250500\" is not a clock time (HHMMSS)"},
      {"a letter in the weight", Damaged("1200", "12O0"),
       header + "the weight \"12O0\" (positions 21-24) is not a number (read as 12)"},
      {"a selection the study lacks", Damaged("1200 1", "1200 5"),
       header + "menu selection 5 is not one of the study's (3 selections, from 0)"},
      {"a letter for a selection", Damaged("1200 1", "1200 l"),
       header + "the menu selection \" l\" (positions 25-26) is not a number (read as 0)"},
      {"another test length", Damaged(" 002 ", " 003 "),
       header + "its test length of 3 minutes and interval of 60 seconds differ from the first record's (2 minutes, "
                "60 seconds): its values are read as the first record's 2 intervals"},
      {"a condition the study lacks", Damaged("060 1", "060 7"),
       header + "condition 7 is not one of the study's conditions"},
      {"a letter in a value", Damaged("\r\n102\r\n", "\r\n1O2\r\n"),
       value(Damaged("\r\n102\r\n", "\r\n1O2\r\n"), "interval 2 of behaviour 1", "1O2") +
           "\"1O2\" where a value was due (read as 1)"},
      {"an exponent without digits", Damaged("\r\n102\r\n", "\r\n3E\r\n"),
       value(Damaged("\r\n102\r\n", "\r\n3E\r\n"), "interval 2 of behaviour 1", "3E") +
           "\"3E\" where a value was due (read as 3)"},
      {"NUL bytes before the digits", Damaged("\r\n102\r\n", "\r\n" + std::string(2, '\0') + "102\r\n"),
       value(Damaged("\r\n102\r\n", "\r\n" + std::string(2, '\0') + "102\r\n"), "interval 2 of behaviour 1",
             std::string(2, '\0')) +
           "NUL bytes in the value \"\\x00\\x00102\" (read as 0)"},
      {"a line feed inside a value", Damaged("\r\n102\r\n", "\r\n10\n2\r\n"),
       value(Damaged("\r\n102\r\n", "\r\n10\n2\r\n"), "interval 2 of behaviour 1", "10\n2") +
           "a line feed inside the value \"10\\n2\" (read as 102)"},
      {"more time than the interval", Damaged("\r\n102\r\n", "\r\n7000\r\n"),
       value(Damaged("\r\n102\r\n", "\r\n7000\r\n"), "interval 2 of behaviour 1", "7000") +
           "7000 hundredths of a second do not fit a 60-second interval"},
      {"time with a frequency of 0", Damaged("XYZ\r\n1\r\n", "XYZ\r\n0\r\n"),
       "record 2, frequency 1, byte " + std::to_string(second + 42) +
           ": frequency 0, yet the behaviour took time in 1 run of intervals"},
      {"fewer occurrences than runs", runs,
       "record 2, frequency 1, byte " + std::to_string(firstOfThree.size() + 42) +
           ": frequency 1 is fewer than the 2 separate runs of intervals in which the behaviour took time"},
      {"a last line without its line end", cut,
       value(cut, "interval 2 of behaviour 2", "202") +
           "the file's last line has no line end: the file may have been cut short there"},
      {"records after an end-of-file mark", Rec("RAT01") + "\x1a" + Rec("RAT02"),
       "end-of-file mark, byte " + std::to_string(second) +
           ": an end-of-file mark is followed by session records "
           "(\"RAT02 010288 140500 1200 1 002 060 1 XYZ\"), which no reader reads: the file ends at the mark"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandSetup setup{.files = {{"SPEC.DOC", kSpec2}, {"D.DAT", c.data}}};
    const CommandResult check = RunCommand("check D.DAT", setup);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("; fits SPEC.DOC; warning: " + c.warning), std::string::npos) << check.out;
    CommandResult exported = RunCommand("export -q -o T D.DAT", setup);
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(exported.err.starts_with("vigilon-support export: D.DAT: ")) << exported.err;
    EXPECT_NE(exported.err.find(c.warning), std::string::npos) << exported.err;
    EXPECT_NE(exported.files["T/sessions.csv"].find("RAT01"), std::string::npos);

    const CommandResult strict = RunCommand("export -q --strict -o T D.DAT", setup);
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.err.find("vigilon-support export: D.DAT: " + c.warning), std::string::npos) << strict.err;
    EXPECT_EQ(strict.files.count("T/sessions.csv"), 0u);
    CommandResult salvaged = RunCommand("export -q --strict --salvage -o T D.DAT", setup);
    EXPECT_EQ(salvaged.status, 1);
    const std::string& sessions = salvaged.files["T/sessions.csv"];
    EXPECT_NE(sessions.find("RAT01"), std::string::npos) << salvaged.err;
    EXPECT_EQ(sessions.find("RAT02"), std::string::npos) << salvaged.err;
  }
}

// What is read out of step is a misfit in every command, so that no record
// holding another's fields reaches an output; --salvage keeps exactly the
// records before the damaged one.
TEST(DataFit, ARecordReadOutOfStepIsAMisfitAndSalvageKeepsTheRecordsBeforeIt) {
  const std::string three = Rec("RAT01") + Rec("RAT02") + Rec("RAT03") + kSection;
  auto lines = [&] {
    std::vector<size_t> starts{0};
    for (size_t at = three.find("\r\n"); at != std::string::npos; at = three.find("\r\n", at + 2))
      starts.push_back(at + 2);
    return starts;
  }();
  // A line of record 2 lost, two of its lines joined, one split in two,
  // and a line of it doubled.
  const size_t line = 10;  // a value of record 2 (lines 7 to 13)
  auto without = [&](size_t from, size_t to) { return three.substr(0, lines[from]) + three.substr(lines[to]); };
  const std::string lost = without(line, line + 1);
  std::string joined = three;
  joined.erase(lines[line + 1] - 2, 2);
  std::string split = three;
  split.insert(lines[line] + 1, "\r\n");
  const std::string doubled = three.substr(0, lines[line + 1]) + three.substr(lines[line]);
  const std::string lostLast = without(13, 14);  // record 2's last value
  for (const std::string& data : {lost, joined, split, doubled, lostLast}) {
    const CommandSetup setup{.files = {{"SPEC.DOC", kSpec2}, {"D.DAT", data}}};
    for (const char* command : {"check D.DAT", "export -q -o T D.DAT", "summary -q D.DAT", "report -q -o R D.DAT"}) {
      const CommandResult run = RunCommand(command, setup);
      EXPECT_EQ(run.status, 1) << command << run.out << run.err;
      EXPECT_EQ(run.files.count("T/sessions.csv") + run.files.count("R"), 0u) << command;
    }
    CommandResult kept = RunCommand("export -q --salvage -o T D.DAT", setup);
    EXPECT_EQ(kept.status, 1);
    const std::string& sessions = kept.files["T/sessions.csv"];
    EXPECT_NE(sessions.find("\r\nD.DAT,1,RAT01,"), std::string::npos) << kept.err;
    EXPECT_EQ(sessions.find("RAT02"), std::string::npos) << kept.err << sessions;
    EXPECT_EQ(sessions.find("RAT03"), std::string::npos) << kept.err;
  }
}

// A misfit stays one however many warnings came before it (only the first
// few warnings are described; the rest are counted).
TEST(DataFit, AMisfitAfterManyWarningsIsStillAMisfit) {
  std::string data;
  for (int r = 1; r <= 12; ++r) {
    std::string record = Rec("RAT" + std::to_string(10 + r));
    record.replace(record.find("\r\n102\r\n") + 2, 3, "1O2");  // a warning in every record
    data += record;
  }
  // Then the file converted to LF lines from inside a record's values: one
  // value runs over them and the next header.
  std::string tail = Rec("RAT30") + Rec("RAT31");
  for (size_t at = tail.find("\r\n2\r\n") + 2; (at = tail.find("\r\n", at)) != std::string::npos;)
    tail.replace(at, 2, "\n");
  const CommandSetup setup{.files = {{"SPEC.DOC", kSpec2}, {"D.DAT", data + tail}}};
  const CommandResult check = RunCommand("check D.DAT", setup);
  EXPECT_EQ(check.status, 1) << check.out;
  EXPECT_NE(check.out.find("; does not fit SPEC.DOC: record 13,"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("the record is out of step (part of the file was converted to LF lines)"), std::string::npos)
      << check.out;
}

// Nothing selected is no success: a filter that takes no session, a file
// without a session record, a salvage that keeps none; each says so, exits
// 1 and writes nothing.
TEST(DataFit, EmptyResultsFailAndWriteNothing) {
  const CommandSetup setup{
      .files = {{"SPEC.DOC", kSpec2}, {"D.DAT", kTwo + kSection}, {"E.DAT", ""}, {"S.DAT", kThree}}};
  struct Case {
    std::string args;
    std::string told;
  } cases[] = {
      {"export -o T --subject NOPE D.DAT", "the filters selected none of the 2 sessions read: nothing written"},
      {"summary -o T --subject NOPE D.DAT", "the filters selected none of the 2 sessions read: nothing written"},
      {"report -o T --subject NOPE D.DAT", "the filters selected none of the 2 sessions read: nothing written"},
      {"plot -o T --subject NOPE D.DAT", "the filters selected none of the 2 sessions read: nothing written"},
      {"agree -o T --subject NOPE D.DAT D.DAT", "the filters selected none of the 4 sessions read: nothing written"},
      {"export -o T E.DAT", "no session record was read: nothing written"},
      {"report -o T --salvage S.DAT", "--salvage kept no session record: nothing written"},
      {"export -o T --salvage S.DAT", "--salvage kept no session record: nothing written"},
  };
  for (const Case& c : cases) {
    const CommandResult run = RunCommand(c.args + " -q", setup);
    EXPECT_EQ(run.status, 1) << c.args;
    const std::string command = c.args.substr(0, c.args.find(' '));
    EXPECT_NE(run.err.find("vigilon-support " + command + ": " + c.told + "\n"), std::string::npos)
        << c.args << run.err;
    EXPECT_EQ(run.files.count("T") + run.folders.count("T"), 0u) << c.args;
    for (const auto& [name, bytes] : run.files) EXPECT_FALSE(name.starts_with("T/")) << c.args << name;
  }
  const CommandResult empty = RunCommand("check E.DAT", setup);
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.out.find("warning: byte 0: the file holds no session record"), std::string::npos) << empty.out;
}

// check never says "fits" of a file it did not read against a spec file.
TEST(DataFit, CheckWithoutASpecFileSaysTheFitWasNotChecked) {
  const CommandSetup setup{.files = {{"D.DAT", Rec("RAT01") + kSection}}};
  const CommandResult text = RunCommand("check D.DAT", setup);
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out.find("D.DAT: no specification file: the fit was not checked; behaviour counts that read it "
                          "cleanly: 2"),
            0u)
      << text.out;
  const CommandResult json = RunCommand("check --json D.DAT", setup);
  EXPECT_EQ(json.status, 1);
  EXPECT_NE(json.out.find(",\"fits\":null}\n"), std::string::npos) << json.out;
}

// The menu program keeps its screens and loop; after them it tells, in
// plain words and with the host's names, that its data file does not fit
// (exit 1) or what is odd about it, with a check command that works as
// typed: the spec file named when it came from another file, and the real
// path of a file named with a drive letter.
TEST(DataFit, TheMenuProgramTellsAMisfitAfterItsScreens) {
  const std::string job1 = "1\rY\r1\rB\r\r\rRATS.DAT\rB\r";
  const std::string another = "1\rY\r3\rSTUDY.TXT\rB\r\r\rRATS.DAT\rB\r";  // the spec as ANOTHER FILE
  std::string odd = kTwo;
  odd.replace(odd.find("010288"), 6, "130288");  // month 13
  struct Case {
    const char* name;
    std::string keys;
    std::string data;
    int status;
    std::string told;
    const char* hint;  // the check command told, if any
  } cases[] = {
      {"fits", job1, kTwo + kSection, 0, "", nullptr},
      {"3 behaviours read with 2", job1, kThree, 1,
       "vigilon-support: ./RATS.DAT does not fit ./SPEC.DOC: " + kThreeTold +
           "; no session of it reads in step (this run read 1 session); vigilon-support check --spec ./SPEC.DOC "
           "./RATS.DAT gives the details\n",
       "vigilon-support check --spec ./SPEC.DOC ./RATS.DAT"},
      {"another spec file", another, kThree, 1,
       "./RATS.DAT does not fit ./STUDY.TXT: ", "vigilon-support check --spec ./STUDY.TXT ./RATS.DAT"},
      {"a warning", job1, odd, 0,
       "vigilon-support: ./RATS.DAT: warning: record 1, header, byte 0: the date \"130288\" is not a calendar date "
       "(MMDDYY)\n",
       nullptr},
      {"a merged archive", job1, kTwo + kSection + Rec("RAT03") + kSection, 0,
       "vigilon-support: 1 more session record follows the sequence section at byte " + std::to_string(kTwo.size()) +
           "; vigilon-support report reads them\n",
       nullptr},
  };
  for (const Case& c : cases) {
    TempDir dir;
    RunSetup setup;
    setup.workDir = dir.path;
    const BinaryRun run = RunBinary(c.keys + "\r\r\r\r\r",
                                    {{"SPEC.DOC", kSpec2}, {"STUDY.TXT", kSpec2}, {"RATS.DAT", c.data}}, "", setup);
    EXPECT_EQ(run.status, c.status) << c.name << run.err;
    EXPECT_TRUE(run.screens.back().Shows("END OF FILE.")) << c.name;
    if (c.told.empty()) {
      EXPECT_EQ(run.err.find("vigilon-support check"), std::string::npos) << run.err;
    } else {
      EXPECT_NE(run.err.find(c.told), std::string::npos) << c.name << run.err;
    }
    if (!c.hint) continue;
    ASSERT_NE(run.err.find(c.hint), std::string::npos) << c.name << run.err;
    // The hint, run as typed where the menu ran, names the same misfit.
    const std::string shell =
        "cd '" + dir.path + "' && PATH=\"$(dirname " VIGILON_BINARY "):$PATH\" " + c.hint + " > hint.out 2>&1";
    EXPECT_EQ(std::system(shell.c_str()), 256) << c.name;  // exit status 1: it does not fit
    EXPECT_NE(ReadFileBytes(dir.path + "/hint.out").find("does not fit"), std::string::npos)
        << c.name << ReadFileBytes(dir.path + "/hint.out");
  }
}

}  // namespace
}  // namespace vigilon::testing
