// The real binary, headless: keys in, screen log and standard output out.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "menu/shell/program.h"
#include "tests/binary_run.h"
#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

TEST(Binary, MenuLayoutRefusalsAndChoice) {
  // Job 2 with no files to merge ends at once after its questions.
  BinaryRun run = RunBinary("\r1.5\r0\r4\r-3\r2.0\r\rNEW.DAT\r\r");
  EXPECT_EQ(run.status, 0) << run.err;
  auto& screens = run.screens;
  // The menu, five refusals (empty, 1.5, 0, 4 and -3), three questions of job 2 and the final
  // screen. 2.0 is accepted as 2.
  ASSERT_EQ(screens.size(), 10u);
  const LoggedScreen& menu = screens[0];
  EXPECT_EQ(menu.header, "@@ screen 1 wait=line cursor=15,45");
  const std::vector<std::string> rows = {"",
                                         "",
                                         "",
                                         At(28, "VIGILON SUPPORT PROGRAM"),
                                         "",
                                         "",
                                         At(20, "ENTER YOUR SELECTION:"),
                                         "",
                                         At(20, "1= PRINT RECORDS FROM FILE"),
                                         "",
                                         At(20, "2= MERGE FILES"),
                                         "",
                                         At(20, "3= CREATE PRINTER FORMATTED FILE"),
                                         "",
                                         At(20, "YOUR CHOICE (1, 2 OR 3)? ")};
  // The log holds rows without trailing blanks, so the expected ones are trimmed too. For an empty
  // row find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an empty string.
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(menu.rows[i], rows[i].substr(0, rows[i].find_last_not_of(' ') + 1)) << i;
  EXPECT_EQ(menu.colours[3], std::string(27, '.') + std::string(23, 'H'));
  EXPECT_EQ(menu.colours[6], "");
  // 'H' marks bright cells. The prompt starts at column 20 and has 25 characters with its trailing
  // blank, which still shows in the colours and puts the cursor at column 45.
  EXPECT_EQ(menu.colours[14], std::string(19, '.') + std::string(25, 'H'));
  // Each refusal shows the prompt alone at column 43 of the next row, bright white.
  for (int i = 1; i <= 5; ++i) {
    const LoggedScreen& retry = screens[static_cast<size_t>(i)];
    // The menu's prompt is on row 15, so refusal i asks on row 15 + i. Rows and screens are
    // indexed from 0 but numbered from 1 in the log.
    int row = 15 + i;
    EXPECT_EQ(retry.header, "@@ screen " + std::to_string(i + 1) + " wait=line cursor=" + std::to_string(row) + ",45");
    EXPECT_EQ(retry.rows[static_cast<size_t>(row - 1)], At(43, "?"));
    EXPECT_EQ(retry.colours[static_cast<size_t>(row - 1)], std::string(42, '.') + "HH");
  }
  // The first refusal, of the empty answer, asked on row 16, and 1.5 was typed there.
  EXPECT_EQ(screens[5].rows[15], At(43, "? 1.5"));
  // Job 2's names dialogue (it clears the banner's screen).
  const LoggedScreen& names = screens[6];
  EXPECT_EQ(names.header, "@@ screen 7 wait=line cursor=7,30");
  EXPECT_EQ(names.rows[3], At(20, "PROVIDE THE NAMES OF THE FILES TO BE MERGED."));
  EXPECT_EQ(names.rows[4], At(20, "PRESS ENTER A SECOND TIME AFTER LAST ENTRY."));
  EXPECT_EQ(names.rows[6], At(20, "FILE 1 =?"));
  // The final screen also goes to standard output.
  const LoggedScreen& last = screens.back();
  EXPECT_EQ(last.rows[3], At(20, "FILE MERGE COMPLETED."));
  std::string expectedOut;
  for (const auto& row : last.rows) expectedOut += row + "\n";
  EXPECT_EQ(run.out, expectedOut);
  // With nothing to merge, the target is not even created.
  EXPECT_EQ(run.files.count("NEW.DAT"), 0u);
}

TEST(Binary, BannersLeaveTheCursorForTheFirstQuestion) {
  struct Case {
    const char* keys;
    const char* title;
    int column;
    const char* question;
    int firstRow;
  };
  // The first question of jobs 1 and 3 starts on row 9 and row 8.
  for (const Case& c : {Case{"1\r", "RECORD PRINTING SUPPORT", 28, "ARE THE PARAMETERS", 9},
                        Case{"3\r", "FILE CONVERSION SUPPORT", 28, "ARE THE PARAMETERS", 8}}) {
    BinaryRun run = RunBinary(c.keys);
    // The only answer goes to the menu, so the run ends at the job's first question, which is the
    // second screen. One more is logged at the end.
    ASSERT_EQ(run.screens.size(), 3u);
    const LoggedScreen& question = run.screens[1];
    EXPECT_EQ(question.rows[3], At(c.column, c.title));
    EXPECT_EQ(question.rows[static_cast<size_t>(c.firstRow - 1)],
              At(12, c.question + std::string(" FOR THE FILE YOU WANT TO PRINT FROM")));
    EXPECT_EQ(question.colours[static_cast<size_t>(c.firstRow - 1)], "");
  }
  // The banner of job 2 is cleared before its first question, so no logged screen shows it. It is
  // drawn directly on a test console instead.
  Rig rig;
  ShowBanner(rig.console, FileMerge);
  EXPECT_EQ(RowText(rig.console.View(), 4), At(31, "FILE MERGE SUPPORT"));
  EXPECT_EQ(RowColours(rig.console.View(), 4), std::string(30, '.') + std::string(18, 'H'));
  EXPECT_EQ(RowText(rig.console.View(), 6), At(21, "FOR BEHAVIOR MONITORING PROGRAM FILES"));
  EXPECT_EQ(rig.console.View().CursorRow(), 8);
  // A colour left over from earlier must not outlast the banner.
  rig.console.SetColour(Colour::Blinking);
  ShowBanner(rig.console, RecordPrinting);
  EXPECT_EQ(rig.console.Out().CurrentColours(), Colour::White);
}

TEST(Binary, OverflowAndRedoRowsAndBlanksInsideNumbers) {
  // Seven answers give seven waiting screens and a final one. The first two cannot be read as one
  // number and are asked again; the third can, but is no valid choice.
  BinaryRun run = RunBinary("1E40\rSMITH, J\r2 3\r2\r\rNEW\r\r");
  auto& screens = run.screens;
  ASSERT_EQ(screens.size(), 8u);
  const auto& rows = screens[3].rows;  // before the last answer
  // An unreadable answer is followed by a blank row, its message and a bare "?" at column 1. A
  // number the menu refuses gets the prompt at column 43 instead, which tells the two kinds of
  // refusal apart.
  EXPECT_EQ(rows[14], At(20, "YOUR CHOICE (1, 2 OR 3)? 1E40"));
  EXPECT_EQ(rows[15], "");
  EXPECT_EQ(rows[16], "Overflow");
  EXPECT_EQ(rows[17], "Redo from start");
  EXPECT_EQ(rows[18], "? SMITH, J");
  EXPECT_EQ(rows[19], "");
  EXPECT_EQ(rows[20], "Redo from start");
  EXPECT_EQ(rows[21], "? 2 3");  // reads as 23: a number, refused by the menu
  EXPECT_EQ(rows[22], At(43, "?"));
  EXPECT_EQ(run.status, 0);
}

TEST(Binary, LongRunOfRefusalsScrolls) {
  std::string keys;
  for (int i = 0; i < 30; ++i) keys += "9\r";
  BinaryRun run = RunBinary(keys + "2\r");
  auto& screens = run.screens;
  // The menu, 30 refusals, the first question of job 2 and the final screen.
  ASSERT_EQ(screens.size(), 33u);
  const LoggedScreen& last = screens[30];
  // Without scrolling, the 30th refusal would ask on row 45. The text has moved up 21 rows, so the
  // prompt stays on row 24 and the top row shows the seventh refusal. Row 25 takes no part in the
  // scrolling.
  EXPECT_EQ(last.header, "@@ screen 31 wait=line cursor=24,45");
  EXPECT_EQ(last.rows[0], At(43, "? 9"));  // the menu has scrolled away
  EXPECT_EQ(last.rows[23], At(43, "?"));
  EXPECT_EQ(last.rows[24], "");
}

// Each way to end has its own status: 3 when the keys run out before the program ends, 2 for a
// wrong command line, 0 for help and 130 for an interrupt.
TEST(Binary, ExitStatuses) {
  BinaryRun ranOut = RunBinary("");
  EXPECT_EQ(ranOut.status, 3);
  EXPECT_NE(ranOut.err.find("keys ran out"), std::string::npos);
  // The last screen is printed even though the run was cut short.
  EXPECT_NE(ranOut.out.find("VIGILON SUPPORT PROGRAM"), std::string::npos);

  BinaryRun bad = RunBinary("", {}, "--bogus");
  EXPECT_EQ(bad.status, 2);
  // Exactly one newline: the complaint about an option is a single line.
  EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1);

  BinaryRun badDrive = RunBinary("", {}, "--drive B");
  EXPECT_EQ(badDrive.status, 2);

  BinaryRun help = RunBinary("", {}, "--help");
  EXPECT_EQ(help.status, 0);
  for (const char* word :
       {"--printer", "--drive", "--keys", "--screen-log", "--version", "VIGILON_PRINTER", "VIGILON_DRIVE_X"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;

  BinaryRun interrupted = RunBinary(std::string("\x03"));
  // The key is Ctrl-C. By shell convention the status is 128 plus the number of the interrupt
  // signal, 2.
  EXPECT_EQ(interrupted.status, 130);
}

// A job run from a script says nothing after a good end, as the commands
// do; --verbose (or a terminal) gives the summary.
TEST(Binary, TheSummaryAfterTheEndOnlyWhenAsked) {
  const std::string keys = "2\rA.DAT\r\rB.DAT\r\r\r\r\r\r";  // merge A.DAT into B.DAT
  for (bool verbose : {false, true}) {
    RunSetup setup;
    setup.verbose = verbose;
    // The file holds a header line without its values. The merge copies it byte for byte, and the
    // summary counts 1 file but 0 sessions.
    BinaryRun run = RunBinary(keys, {{"A.DAT", "RAT01 010288 140500 1200 1 030 060 1 XYZ\r\n"}}, "", setup);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.files["B.DAT"], "RAT01 010288 140500 1200 1 030 060 1 XYZ\r\n");
    if (verbose) {
      EXPECT_NE(run.err.find("vigilon-support: 1 file, 0 sessions read"), std::string::npos) << run.err;
    } else {
      // Compared with the empty string, so any stray message on standard error fails the quiet
      // run.
      EXPECT_EQ(run.err, "");
    }
  }
}

}  // namespace
}  // namespace vigilon::testing

namespace vigilon::testing {
namespace {

// An unquoted comma splits an answer, as "SMITH, J" shows at the menu. The quotes must keep the
// name whole and not become part of it, or A,B.DOC would not be found.
TEST(Binary, QuotedAnswerKeepsItsComma) {
  // "ANOTHER FILE" named with a comma, typed inside double quotes.
  BinaryRun run = RunBinary("1\rY\r3\r\"A,B.DOC\"\r\r\r\rNONE.DAT\r\rQ", {{"A,B.DOC", "0,30,60,0,0\r\nGRAMS\r\n"}});
  // The run ends with 1 because of the missing data file, so the status alone does not show
  // whether the quoted name worked. The screens are searched for that.
  EXPECT_EQ(run.status, 1);
  bool loaded = false;
  for (const auto& s : run.screens) loaded = loaded || s.Shows("STOP FOR PROMPTING");
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(run.screens.back().Shows("CAN'T FIND FILE ON DISK."));  // NONE.DAT, after the study loaded
}

}  // namespace
}  // namespace vigilon::testing
