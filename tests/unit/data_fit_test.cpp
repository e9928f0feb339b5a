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
      if (!line.starts_with("warning: ") && line.find(" warnings, the first: ") == std::string::npos) failed.insert(file);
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
       "entry 2, byte " + std::to_string(kTwo.size() + kSection.size() + Rec("RAT03").size() + 7) +
           ": behaviour 9 in a study of 2"},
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
  EXPECT_EQ(check.out, "AB.DAT: 2 session records, 2 intervals, 5 sequence entries in 2 sections, ends at the sequence "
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

// What is only odd is a warning: check lists it, every command reads on
// and tells it on standard error.
TEST(DataFit, WhatIsOnlyOddIsAWarning) {
  std::string data = Rec("RAT01", 2, '5');  // a condition the study does not name
  const size_t value = data.find("\r\n101\r\n") + 2;
  data.replace(value, 3, "7000");  // 70 seconds in a 60-second interval
  const CommandSetup setup{.files = {{"SPEC.DOC", kSpec2}, {"D.DAT", data}}};
  const CommandResult check = RunCommand("check D.DAT", setup);
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out, "D.DAT: 1 session record, 2 intervals, 0 sequence entries, ends at the end of the file; fits "
                       "SPEC.DOC; warning: record 1, header, byte 0: condition 5 is not one of the study's "
                       "conditions; warning: record 1, interval 1 of behaviour 1, byte " +
                           std::to_string(value) + ": 7000 hundredths of a second do not fit a 60-second interval\n");
  const CommandResult report = RunCommand("report -q -o OUT D.DAT", setup);
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.files.at("OUT").find("RAT01"), std::string::npos);
  EXPECT_EQ(report.err, "vigilon-support report: D.DAT: 2 warnings, the first: record 1, header, byte 0: condition 5 "
                        "is not one of the study's conditions; vigilon-support check D.DAT lists them all\n");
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
      {"another spec file", another, kThree, 1, "./RATS.DAT does not fit ./STUDY.TXT: ",
       "vigilon-support check --spec ./STUDY.TXT ./RATS.DAT"},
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
    const BinaryRun run =
        RunBinary(c.keys + "\r\r\r\r\r", {{"SPEC.DOC", kSpec2}, {"STUDY.TXT", kSpec2}, {"RATS.DAT", c.data}}, "", setup);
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
    const std::string shell = "cd '" + dir.path + "' && PATH=\"$(dirname " VIGILON_BINARY "):$PATH\" " + c.hint +
                              " > hint.out 2>&1";
    EXPECT_EQ(std::system(shell.c_str()), 256) << c.name;  // exit status 1: it does not fit
    EXPECT_NE(ReadFileBytes(dir.path + "/hint.out").find("does not fit"), std::string::npos)
        << c.name << ReadFileBytes(dir.path + "/hint.out");
  }
}

}  // namespace
}  // namespace vigilon::testing
