// Jobs 1 and 3 on the real binary: the parameters, the data file, the
// review screens.

#include <gtest/gtest.h>

#include "tests/binary_run.h"
#include "tests/job_keys.h"
#include "tests/study_files.h"

namespace vigilon::testing {
namespace {

// Scans the logged screens in order from index `from` and returns the first match, or nullptr when
// none shows the text. The pointer aims into run.screens, so it holds only while `run` lives and
// its screens stay unchanged; a test that dereferences it asserts it non-null first.
const LoggedScreen* ScreenShowing(const BinaryRun& run, const std::string& text, size_t from = 0) {
  for (size_t i = from; i < run.screens.size(); ++i)
    if (run.screens[i].Shows(text)) return &run.screens[i];
  return nullptr;
}

// One screen is logged each time the program waits for an answer, so screens[i] is the display
// after i answers. Here X, an empty line and 4 are refused and asked again; adding or dropping an
// answer in the key string shifts every index used below.
TEST(RecordJob, SpecificationRoadDialogueAndRefusals) {
  BinaryRun run = RunBinary("1\rX\r\rYES\r4\r1\rB\r\r\rRATS.DAT\rB\rN\r\r",
                            {{"SPEC.DOC", kSpec2}, {"RATS.DAT", Record(kHeader40)}});
  EXPECT_EQ(run.status, 0) << run.err;
  // The specification-file question and its refusals at column 63.
  const LoggedScreen& question = run.screens[3];
  EXPECT_EQ(question.rows[8], At(12, "ARE THE PARAMETERS FOR THE FILE YOU WANT TO PRINT FROM"));
  EXPECT_EQ(question.rows[9], At(12, "STILL IN A SPECIFICATIONS (SPEC.DOC/SPEC2.DOC) FILE? X"));
  // The repeated question mark stands right under the one it repeats: the question starts at
  // column 12 and its question mark is character 52, so 12 + 51 = 63. By the same count the choice
  // below gives 20 + 23 = 43.
  EXPECT_EQ(question.rows[10], At(63, "?"));
  EXPECT_EQ(question.rows[11], At(63, "?"));
  // The file choice and its refusal at column 43.
  const LoggedScreen& choice = run.screens[5];
  EXPECT_EQ(choice.rows[11], At(63, "? YES"));
  EXPECT_EQ(choice.rows[12], "");
  EXPECT_EQ(choice.rows[13], At(20, "ARE THE PARAMETERS IN:"));
  EXPECT_EQ(choice.rows[15], At(20, "1 = SPEC.DOC (UP TO 9 BEHAVIORS WITH VIGILON2 OR"));
  EXPECT_EQ(choice.rows[16], At(34, "OR GROVA DEFAULT)"));
  EXPECT_EQ(choice.rows[18], At(20, "2 = SPEC2.DOC (UP TO 35 BEHAVIORS WITH VIGILON2)"));
  EXPECT_EQ(choice.rows[20], At(20, "3 = ANOTHER FILE"));
  EXPECT_EQ(choice.rows[22], At(20, "YOUR CHOICE (1, 2 OR 3)? 4"));
  EXPECT_EQ(choice.rows[23], At(43, "?"));
  // The drive question, then the report options, scrolling the screen.
  const LoggedScreen& drive = run.screens[6];
  // The choice filled the screen down to rows[23], the last row, so each further question pushes
  // the older lines up. TO REMAIN HIDDEN stands in rows[23] on this question's successor and in
  // rows[21] one answer later, moved by a blank line and the new question.
  EXPECT_EQ(drive.rows[23], At(12, "WHICH DRIVE IS THE SPEC FILE ON (ENTER FOR DEFAULT)?"));
  // A colour string has one character for each column, with dots for plain text. The text starts
  // at column 12 and ENTER is 33 characters in, so 44 dots come before the five R's that cover
  // that word alone.
  EXPECT_EQ(drive.colours[23], std::string(44, '.') + "RRRRR");
  const LoggedScreen& hidden = run.screens[7];
  EXPECT_EQ(hidden.rows[22], At(20, "WILL YOU WANT THE EXPERIMENTAL CONDITION"));
  EXPECT_EQ(hidden.rows[23], At(20, "TO REMAIN HIDDEN (N/Y)?"));
  EXPECT_EQ(hidden.colours[23], std::string(37, '.') + "R");
  const LoggedScreen& stop = run.screens[8];
  EXPECT_EQ(stop.rows[21], At(20, "TO REMAIN HIDDEN (N/Y)?"));
  EXPECT_EQ(stop.rows[22], "");
  EXPECT_EQ(stop.rows[23], At(20, "STOP FOR PROMPTING (Y/N)?"));
  EXPECT_EQ(stop.colours[23], std::string(39, '.') + "R");
  // The data-file dialogue.
  EXPECT_EQ(run.screens[9].header, "@@ screen 10 wait=line cursor=4,39");
  const LoggedScreen& data = run.screens[10];
  EXPECT_EQ(data.rows[3], At(20, "NAME OF DATA FILE? RATS.DAT"));
  EXPECT_EQ(data.rows[6], At(12, "DRIVE RATS.DAT IS ON (ENTER FOR DEFAULT)?"));
  // Two stretches are coloured: H over the eight letters of the typed file name from column 18,
  // then R over ENTER from column 34. A file name of another length would move the second one.
  EXPECT_EQ(data.colours[6], std::string(17, '.') + std::string(8, 'H') + std::string(8, '.') + "RRRRR");
}

TEST(RecordJob, ReviewScreenOfTheFortyCharacterHeader) {
  // After the data-file questions, N answers the review of the single record and the last Enter
  // answers the sequence question.
  BinaryRun run = RunBinary(kJob1ToData + "N\r\r", {{"SPEC.DOC", kSpec2}, {"RATS.DAT", Record(kHeader40)}});
  EXPECT_EQ(run.status, 0) << run.err;
  const LoggedScreen* review = ScreenShowing(run, "PRINT THIS RECORD");
  ASSERT_NE(review, nullptr);
  // Rows are given here as they count on the screen, from 1, hence the row - 1 in both loops. The
  // second loop checks that the lines between the fields stay empty.
  const std::vector<std::pair<int, std::string>> rows = {
      {3, "SUBJECT NAME: RAT01"},   {5, "TEST DATE: 06-15-87"},
      {7, "TEST TIME: 09:30:00"},   {9, "SUBJECT WEIGHT:  25.3 GRAMS"},
      {11, "SUBJECT SEX: UNKNOWN"}, {13, "EXPR CONDITION: DRUG B"},
      {15, "OBSERVER I.D.: ABC"},   {18, "PRINT THIS RECORD (N/Y OR Q TO QUIT)?"}};
  for (const auto& [row, text] : rows) EXPECT_EQ(review->rows[static_cast<size_t>(row - 1)], At(20, text)) << row;
  for (int row : {2, 4, 6, 8, 10, 12, 14, 16, 17}) EXPECT_EQ(review->rows[static_cast<size_t>(row - 1)], "");
  // Only the label with its colon is coloured, 13 characters here and 12 for the sex; the value
  // after it is plain.
  EXPECT_EQ(review->colours[2], std::string(19, '.') + std::string(13, 'R'));
  EXPECT_EQ(review->colours[10], std::string(19, '.') + std::string(12, 'R'));
  // Unlike the other rows, this one is coloured from column 1, margin included. The R falls on the
  // N at column 39, and the 57 colours reach one column past the question mark at column 56.
  EXPECT_EQ(review->colours[17], std::string(38, 'H') + "R" + std::string(18, 'H'));
  // The end screen.
  const LoggedScreen& end = run.screens.back();
  EXPECT_EQ(end.header.find("@@ screen " + std::to_string(run.screens.size()) + " wait=end"), 0u);
  EXPECT_EQ(end.rows[3], At(20, "END OF FILE."));
  EXPECT_EQ(end.rows[5], At(20, "PROGRAM TERMINATED."));
  EXPECT_EQ(end.colours[5], std::string(19, '.') + std::string(19, 'R'));
  // The sequence question came first.
  const LoggedScreen* sequence = ScreenShowing(run, "PRINT SEQUENCE RECORDS");
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->rows[3], At(20, "PRINT SEQUENCE RECORDS -GRVOA ONLY (N/Y)?"));
  EXPECT_EQ(sequence->colours[3], std::string(55, '.') + "R");
}

// Both padded forms of the header must give the same fields as the plain one. The third record
// proves where the job stops: q at the second review ends the loop, so RAT03 must not appear on
// any screen, yet the sequence question is still asked and the run ends with status 0.
TEST(RecordJob, BlanksHiddenConditionQuitAndQ) {
  // Leading blanks, trailing blanks, a hidden condition; QUIT goes on, q stops.
  std::string data = Record("   " + kHeader40) + Record(kHeader40 + "     ") + Record(Header("RAT03"));
  BinaryRun run = RunBinary("1\rY\r1\rB\ryes\r\rRATS.DAT\rB\rQUIT\rq\r\r", {{"SPEC.DOC", kSpec2}, {"RATS.DAT", data}});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<const LoggedScreen*> reviews;
  for (const auto& s : run.screens)
    if (s.Shows("PRINT THIS RECORD")) reviews.push_back(&s);
  ASSERT_EQ(reviews.size(), 2u);
  for (const LoggedScreen* review : reviews) {
    EXPECT_EQ(review->rows[2], At(20, "SUBJECT NAME: RAT01"));
    EXPECT_EQ(review->rows[12], At(20, "EXPR CONDITION: XXXXX"));
    EXPECT_EQ(review->rows[14], At(20, "OBSERVER I.D.: ABC"));
  }
  EXPECT_FALSE(ScreenShowing(run, "RAT03"));
  EXPECT_TRUE(ScreenShowing(run, "PRINT SEQUENCE RECORDS"));
  EXPECT_EQ(run.screens.back().rows[3], At(20, "PROCESSING ABORTED."));
}

TEST(RecordJob, ShortHeaderSecondTestLengthCommaAndSequenceStart) {
  // Record 2 has a 10-minute test but is read with the first record's 30
  // intervals; record 3 is the 10-character header; record 4's header holds a
  // comma, so its rest is read as its first frequency; then a sequence section.
  std::string data = Record(kHeader40) + Record(Header("RAT02", "010")) + Record("ABCDE 1234") +
                     Record(kHeader40 + ",5") + "3 12\r\n1 5\r\n";
  // Five Enters: one for each of the four reviews and one for the sequence question.
  BinaryRun run = RunBinary(kJob1ToData + "\r\r\r\r\r", {{"SPEC.DOC", kSpec2}, {"RATS.DAT", data}});
  // The job reads it as its rules say; the rest after its loop does not fit
  // the study, which is told after the end.
  EXPECT_EQ(run.status, 1) << run.err;
  // The ",5" adds one field to record 4, so every later value is read one place late and its last
  // one, 230, is left where the next header is due. That is why the check counts three sessions in
  // step while the job itself read four.
  EXPECT_NE(run.err.find("RATS.DAT does not fit ./SPEC.DOC: record 5, header, byte "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(": a value where a header line was due (\"230\"); only its sessions 1 to 3 read in step (this "
                         "run read 4 sessions); vigilon-support check --spec ./SPEC.DOC ./RATS.DAT gives the details"),
            std::string::npos)
      << run.err;
  std::vector<const LoggedScreen*> reviews;
  for (const auto& s : run.screens)
    if (s.Shows("PRINT THIS RECORD")) reviews.push_back(&s);
  // The indexes below rely on exactly four reviews, so a different count has to stop the test
  // here.
  ASSERT_EQ(reviews.size(), 4u);
  EXPECT_EQ(reviews[1]->rows[2], At(20, "SUBJECT NAME: RAT02"));
  EXPECT_EQ(reviews[1]->rows[8], At(20, "SUBJECT WEIGHT:  120 GRAMS"));
  // With only "1234" after the subject, the year repeats the last two characters, 34, and the
  // observer is the last three, 234. The time has no digits left, the weight becomes 0, the
  // missing selection shows as MALE and the missing condition as nothing.
  const std::vector<std::pair<int, std::string>> shortRows = {
      {3, "SUBJECT NAME: ABCDE"},      {5, "TEST DATE: 12-34-34"}, {7, "TEST TIME: ::"},
      {9, "SUBJECT WEIGHT:  0 GRAMS"}, {11, "SUBJECT SEX: MALE"},  {13, "EXPR CONDITION:"},
      {15, "OBSERVER I.D.: 234"}};
  for (const auto& [row, text] : shortRows)
    EXPECT_EQ(reviews[2]->rows[static_cast<size_t>(row - 1)], At(20, text)) << row;
  // The header field ends at the comma, so the observer is still the last three characters before
  // it.
  EXPECT_EQ(reviews[3]->rows[14], At(20, "OBSERVER I.D.: ABC"));
  // The record that read out of step left its last value as a short field.
  EXPECT_TRUE(ScreenShowing(run, "PRINT SEQUENCE RECORDS"));
  EXPECT_EQ(run.screens.back().rows[3], At(20, "END OF FILE."));
}

// The record is read whole before its review is shown, so a missing value ends the job at once and
// the Enter after the data-file questions is left unread.
TEST(RecordJob, TruncatedRecordStopsWithoutAKey) {
  std::string data = Record(kHeader40);
  data.resize(data.size() - 6);  // the last value and its line end are missing
  BinaryRun run = RunBinary(kJob1ToData + "\r", {{"SPEC.DOC", kSpec2}, {"RATS.DAT", data}});
  EXPECT_EQ(run.status, 1);
  const LoggedScreen& last = run.screens.back();
  EXPECT_NE(last.header.find("wait=end"), std::string::npos);
  EXPECT_EQ(last.rows[8], "");
  EXPECT_EQ(last.rows[9], At(20, "INPUT PAST END OF FILE."));
  EXPECT_EQ(last.colours[9], std::string(19, '.') + std::string(23, 'F'));
  EXPECT_EQ(last.rows[10], At(20, "DATA FILE INCOMPATIBLE WITH SPECIFICATIONS."));
  // Eight questions log a screen each: job, parameters, file choice, its drive, hidden condition,
  // prompting, data file and its drive. The end screen is the ninth.
  EXPECT_EQ(run.screens.size(), 9u);  // no wait after the data-file questions
}

TEST(RecordJob, MendedDataFileCases) {
  struct Case {
    const char* what;
    std::string data;
    int status;
    const char* lastText;
  };
  // An empty file and trailing blanks count as a normal end. A value out of range stops the job on
  // the incompatible message, while the short first field still reaches END OF FILE and shows its
  // fault only in the exit status and the error output.
  const Case cases[] = {
      {"empty file", "", 0, "END OF FILE."},
      {"blanks after a record", Record(kHeader40) + "   ", 0, "END OF FILE."},
      {"condition 9", Record(Header("RAT09", "030", "060", '9')), 1, "DATA FILE INCOMPATIBLE WITH SPECIFICATIONS."},
      {"selection 12", Record(Header("RAT12", "030", "060", '1', "12")), 1,
       "DATA FILE INCOMPATIBLE WITH SPECIFICATIONS."},
      {"interval 0", Record(Header("RAT00", "030", "000")), 1, "DATA FILE INCOMPATIBLE WITH SPECIFICATIONS."},
      {"negative length", Record(Header("RATNG", "-30")), 1, "DATA FILE INCOMPATIBLE WITH SPECIFICATIONS."},
      // No session, and no sequence section either: told after the end.
      {"first field short", "SHORT\r\n", 1, "END OF FILE."},
      {"value 1E40", Header("RATXX") + "\r\n1E40\r\n", 1, "DATA FILE INCOMPATIBLE WITH SPECIFICATIONS."},
  };
  for (const Case& c : cases) {
    BinaryRun run = RunBinary(kJob1ToData + "N\r\r", {{"SPEC.DOC", kSpec2}, {"RATS.DAT", c.data}});
    EXPECT_EQ(run.status, c.status) << c.what << run.err;
    EXPECT_TRUE(run.screens.back().Shows(c.lastText)) << c.what;
    // The refusal must come from the value itself and not from running out of data. This matters
    // for 1E40, whose file holds nothing after that value.
    if (c.status == 1) {
      EXPECT_FALSE(run.screens.back().Shows("INPUT PAST END")) << c.what;
    }
  }
}

// No SPEC.DOC is supplied, so the parameters come from the keys: two behaviours, then an Enter to
// end that list, one each for weight, conditions and heading, then MALE as selection 0 and an
// Enter to end the menu. What was left empty appears as NOT SPECIFIED in the review.
TEST(RecordJob, KeyboardRoadAndNotSpecified) {
  std::string keys = "1\rN\rGROOMING\rREARING\r\r\r\r\rMALE\r\r\r\rRATS.DAT\r\rN\r\r";
  BinaryRun run = RunBinary(keys, {{"RATS.DAT", Record(Header("RAT01", "030", "060", '0', " 0"))}});
  EXPECT_EQ(run.status, 0) << run.err;
  const LoggedScreen* behaviours = ScreenShowing(run, "BEHAVIOR 3?");
  ASSERT_NE(behaviours, nullptr);
  EXPECT_EQ(behaviours->rows[1], At(20, "FOR THE FILE YOU WANT TO PRINT FROM:"));
  EXPECT_EQ(behaviours->rows[2], At(20, "PROVIDE THE BEHAVIOR DESCRIPTIONS IN ORDER."));
  EXPECT_EQ(behaviours->rows[3], At(20, "PRESS ENTER A SECOND TIME AFTER LAST ENTRY."));
  EXPECT_EQ(behaviours->colours[3], std::string(25, '.') + "RRRRR");
  EXPECT_EQ(behaviours->rows[5], At(15, "BEHAVIOR 1? GROOMING"));
  EXPECT_EQ(behaviours->rows[7], At(15, "BEHAVIOR 3?"));
  const LoggedScreen* weight = ScreenShowing(run, "WEIGHT DESIGNATION");
  ASSERT_NE(weight, nullptr);
  EXPECT_EQ(weight->rows[9], At(20, "WHAT WAS THE SUBJECT WEIGHT DESIGNATION?"));
  const LoggedScreen* conditions = ScreenShowing(run, "CONDITION 1 ?");
  ASSERT_NE(conditions, nullptr);
  EXPECT_EQ(conditions->rows[1], At(20, "ENTER THE EXPERIMENTAL CONDITIONS."));
  EXPECT_EQ(conditions->rows[4], At(20, "CONDITION 1 ?"));
  // This text first appears once selection 0 has been answered, so the same screen also holds the
  // typed MALE.
  const LoggedScreen* menu = ScreenShowing(run, " 1 = ?");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->rows[1], At(20, "WHAT IS THE MENU HEADING?"));
  EXPECT_EQ(menu->rows[3], At(20, "ENTER THE MENU SELECTIONS IN ORDER."));
  EXPECT_EQ(menu->rows[6], At(20, " 0 = ? MALE"));
  EXPECT_EQ(menu->rows[7], At(20, " 1 = ?"));
  const LoggedScreen* review = ScreenShowing(run, "PRINT THIS RECORD");
  ASSERT_NE(review, nullptr);
  EXPECT_EQ(review->rows[8], At(20, "SUBJECT WEIGHT:  120 NOT SPECIFIED"));
  EXPECT_EQ(review->rows[10], At(20, "SUBJECT NOT SPECIFIED: MALE"));
  EXPECT_EQ(review->rows[12], At(20, "EXPR CONDITION: NOT SPECIFIED"));
}

// RATS.DAT is deliberately absent from the files. The empty answer to the new file's name is
// refused and asked again, and the missing data file is reported only after the name and drive of
// the report are given.
TEST(RecordJob, Job3AsksForTheNewFileAndLooksForTheDataFileAfterIt) {
  BinaryRun run = RunBinary("3\rY\r1\r\r\r\rRATS.DAT\r\r\rREPORT.TXT\rb\rQ", {{"SPEC.DOC", kSpec2}});
  EXPECT_EQ(run.status, 1);
  const LoggedScreen* name = ScreenShowing(run, "NAME FOR NEW FILE");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->rows[3], At(20, "NAME FOR NEW FILE?"));
  // The colour covers the 18 characters of the question and the space after it, 19 in all.
  EXPECT_EQ(name->colours[3], std::string(19, '.') + std::string(19, 'H'));
  const LoggedScreen* retry = ScreenShowing(run, "REPORT.TXT");
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(retry->rows[4], At(27, "? REPORT.TXT"));
  EXPECT_EQ(retry->colours[4], std::string(26, '.') + std::string(12, 'H'));
  const LoggedScreen* drive = ScreenShowing(run, "DRIVE TO SAVE");
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->rows[7], At(12, "DRIVE TO SAVE REPORT.TXT TO (ENTER FOR DEFAULT)?"));
  EXPECT_TRUE(run.screens.back().Shows("CAN'T FIND FILE ON DISK."));
  EXPECT_EQ(run.files.count("REPORT.TXT"), 0u);  // the report file is opened after the data file
  // The job ended before any record was read, so it never came to the question that follows the
  // records.
  EXPECT_FALSE(ScreenShowing(run, "PRINT SEQUENCE RECORDS"));
}

}  // namespace
}  // namespace vigilon::testing
