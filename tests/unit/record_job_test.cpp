// Job 1 in the test's own process: the typed parameters, a data file found
// after a retry, and the specification file's fields, refusals and path.

#include <gtest/gtest.h>

#include "menu/dialogues/parameters_dialogue.h"
#include "engine/params/spec_file.h"
#include "tests/binary_run.h"
#include "tests/job_keys.h"
#include "tests/study_files.h"
#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

// Each list is filled to its last place, 35 behaviours, 8 conditions and selections 0 to 9, with
// no empty entry to end it. If a full list asked for one more entry, it would take the next answer
// and all later ones would shift, so B35, C8 and S9 in their places show that the keys stayed in
// step.
TEST(RecordJob, KeyboardListsEndWhenFullAndBehaviourHeadingPages) {
  std::string keys = "1\rN\r";
  for (int k = 1; k <= 35; ++k) keys += "B" + std::to_string(k) + "\r";
  keys += "GRAMS\r";
  for (int k = 1; k <= 8; ++k) keys += "C" + std::to_string(k) + "\r";
  keys += "SEX\r";
  for (int k = 0; k <= 9; ++k) keys += "S" + std::to_string(k) + "\r";
  keys += "\r";  // the hidden-condition question: the lists needed no empty entries
  ProgramRig rig;
  rig.keys.Type(keys);
  EXPECT_EQ(rig.Run(), 3);
  const StudyParameters& study = rig.program.study;
  EXPECT_EQ(study.behaviourCount, 35);
  EXPECT_EQ(study.specFormat, 2);
  EXPECT_EQ(study.behaviourDescriptions[35], "B35");
  EXPECT_EQ(study.conditions[8], "C8");
  EXPECT_EQ(study.MenuSelection(9), "S9");
  EXPECT_TRUE(rig.recorder.AnyShows("STOP FOR PROMPTING"));
  // The heading comes back after 12 entries: the 13th entry is on a fresh screen.
  bool paged = false;
  // Every recorded screen is searched, since the fresh one is soon followed by others, and both
  // rows must match on the same screen. Entries from the 10th on are lettered, A for 10, so the
  // 13th is asked for as D.
  for (size_t i = 0; i < rig.recorder.screens.size(); ++i)
    paged = paged || (rig.recorder.Row(static_cast<int>(i), 6) == At(15, "BEHAVIOR D?") &&
                      rig.recorder.Row(static_cast<int>(i), 2) == At(20, "FOR THE FILE YOU WANT TO PRINT FROM:"));
  EXPECT_TRUE(paged);
}

TEST(RecordJob, NineAndTenTypedBehaviours) {
  // The last Enter is the empty entry that ends a list short of 35; with a count of 0 it is the
  // very first answer. Format 2 starts at 10 behaviours, so 9 and 10 stand on either side of the
  // change.
  for (int count : {0, 9, 10}) {
    std::string keys = "1\rN\r";
    for (int k = 1; k <= count; ++k) keys += "B\r";
    ProgramRig rig;
    rig.keys.Type(keys + "\r");
    rig.Run();
    EXPECT_EQ(rig.program.study.behaviourCount, count);
    EXPECT_EQ(rig.program.study.specFormat, count >= 10 ? 2 : 1);
  }
}

// The data file appears only once the keys before it are used up, so the first try fails and the Y
// has something to find.
TEST(RecordJob, MissingDataFileFoundAfterRetry) {
  ProgramRig rig;
  rig.fs.files["B:SPEC.DOC"] = kSpec2;
  rig.keys.Type(kJob1ToData);
  rig.keys.Then([&] { rig.fs.files["B:RATS.DAT"] = Record(kHeader40); });
  rig.keys.Type("Y\rN\r\r");
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_TRUE(rig.recorder.AnyShows("CAN'T FIND FILE ON DISK."));
  EXPECT_TRUE(rig.recorder.AnyShows("SUBJECT NAME: RAT01"));
  EXPECT_EQ(rig.recorder.Row(-1, 4), At(20, "END OF FILE."));
}

TEST(SpecificationFile, FieldsAndFormats) {
  struct Case {
    std::string content;
    // The last number is the condition slot to look at: the last one filled, or slot 0, which must
    // stay empty when the file has no conditions.
    int behaviours, format, conditions;
    std::string weight, heading;
  };
  // Commas and line ends part fields alike, and a quoted field keeps its comma. The last case
  // reads as no behaviours, 30, 60, no conditions and 1.4 selections, which counts as 1, so ONLY
  // is the last field needed.
  const Case cases[] = {
      {kSpec2, 2, 1, 3, "GRAMS", "SEX"},
      {"12\r\n" + std::string("B\r\n") + "B\r\nB\r\nB\r\nB\r\nB\r\nB\r\nB\r\nB\r\nB\r\nB\r\nB\r\n30,60,0,0\r\nKG\r\n",
       12, 2, 0, "KG", ""},
      {"9\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n30\r\n60\r\n1\r\n0\r\nC1\r\nOZ\r\n", 9, 1, 1, "OZ", ""},
      {"0,30,60,0,1.4\r\n\"LB, US\"\r\nMENU\r\nONLY\r\n", 0, 1, 0, "LB, US", "MENU"},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.fs.files["S"] = c.content;
    rig.files.OpenForReading("S", Channel::SpecificationFile);
    StudyParameters study = ReadSpecificationFields(rig.files);
    EXPECT_EQ(study.behaviourCount, c.behaviours) << c.content;
    EXPECT_EQ(study.specFormat, c.format) << c.content;
    EXPECT_EQ(study.weightDesignation, c.weight) << c.content;
    EXPECT_EQ(study.menuHeading, c.heading) << c.content;
    EXPECT_EQ(study.conditions[static_cast<size_t>(c.conditions)].empty(), c.conditions == 0) << c.content;
  }
}

TEST(SpecificationFile, BadFilesGetTheirOwnMessageAndRetryRereads) {
  struct Case {
    std::string content;
    const char* message;
  };
  // The counts stand just past their limits (36, 9, 11), and 1E40, far beyond any integer, gets
  // the same range message as 36.
  const Case cases[] = {
      {"2\r\nGROOMING\r\n", "SPEC FILE ENDS BEFORE ALL ITS ENTRIES."},
      {"36\r\n", "SPEC FILE: BEHAVIOR COUNT IS NOT 0 TO 35."},
      {"1E40\r\n", "SPEC FILE: BEHAVIOR COUNT IS NOT 0 TO 35."},
      {"1\r\nA\r\n30\r\n60\r\n9\r\n", "SPEC FILE: CONDITION COUNT IS NOT 0 TO 8."},
      {"1\r\nA\r\n30\r\n60\r\n0\r\n11\r\n", "SPEC FILE: SELECTION COUNT IS NOT 0 TO 10."},
  };
  for (const Case& c : cases) {
    ProgramRig rig;
    rig.fs.files["SPEC.DOC"] = c.content;
    rig.keys.Type("1\rY\r1\r\r");
    rig.keys.Then([&] { rig.fs.files["SPEC.DOC"] = kSpec2; });  // mended before Y
    rig.keys.Type("Y\r\r\r");
    EXPECT_EQ(rig.Run(), 3);
    EXPECT_TRUE(rig.recorder.AnyShows(c.message)) << c.content;
    // A count of 2 must come from the second reading: the last two bad files had already given a
    // count of 1 before they were refused.
    EXPECT_EQ(rig.program.study.behaviourCount, 2) << c.content;
    EXPECT_EQ(rig.program.study.MenuSelection(2), "UNKNOWN") << c.content;
    EXPECT_TRUE(rig.recorder.AnyShows("STOP FOR PROMPTING")) << c.content;
    // Neither the refused file nor the one read after it may stay open.
    EXPECT_EQ(rig.fs.OpenHandles(), 0);
  }
}

TEST(SpecificationFile, DriveAnswersMakeThePath) {
  struct Case {
    const char* keys;
    const char* path;
  };
  // A lone drive letter gets its colon and an empty answer adds nothing; a longer answer is put
  // before the name just as typed, so a directory needs its own closing backslash. Choice 3 asks
  // for the file name before the drive.
  for (const Case& c : {Case{"1\rB\r", "B:SPEC.DOC"}, Case{"1\rB:\r", "B:SPEC.DOC"}, Case{"1\r\r", "SPEC.DOC"},
                        Case{"1\rC:\\DATA\r", "C:\\DATASPEC.DOC"}, Case{"2\rB:\\SPECS\\\r", "B:\\SPECS\\SPEC2.DOC"},
                        Case{"3\rMY.SPC\rA\r", "A:MY.SPC"}}) {
    ScriptedKeys keys;
    Console console(keys);
    keys.Type(c.keys);
    EXPECT_EQ(AskSpecificationFilePath(console), c.path) << c.keys;
  }
}

}  // namespace
}  // namespace vigilon::testing
