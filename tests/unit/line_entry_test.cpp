/*
 * Scripts keystrokes ahead of time, lets a console read them as answers to its "? " prompt, and
 * compares both the returned answer and the rows echoed on the screen. Keys wait in one queue that
 * the console drains as it reads, so a refused answer makes the same call go on to the next typed
 * line. Rows and columns count from 1.
 */
#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

struct LineEntry : ::testing::Test {
  // Declaration order matters: the console is built on the keys, and the screen reference is taken
  // from the console.
  ScriptedKeys keys;
  Console console{keys};
  Screen& screen = console.Out();
};

TEST_F(LineEntry, TextAnswers) {
  struct Case {
    const char* typed;
    const char* answer;
  };
  const Case cases[] = {
      {"  B:  ", "B:"},
      {"\"SMITH, J\"", "SMITH, J"},
      {"\"OPEN QUOTE", "OPEN QUOTE"},
      {"\t rats", "rats"},
      {"", ""},
      {"   ", ""},
      {"\"\"", ""},
  };
  for (const Case& c : cases) {
    // The preset text shows that an accepted empty answer really is stored as empty.
    std::string answer = "unset";
    EXPECT_TRUE(ParseTextAnswer(c.typed, answer)) << c.typed;
    EXPECT_EQ(answer, c.answer) << c.typed;
  }
  std::string answer;
  EXPECT_FALSE(ParseTextAnswer("SMITH, J", answer));
  EXPECT_FALSE(ParseTextAnswer("\"A\" B", answer));
}

TEST_F(LineEntry, RefusedTextShowsRedoFromStartRowsBelow) {
  screen.WriteText("NAME");
  keys.Type("SMITH, J\r\"SMITH, J\"\r");
  EXPECT_EQ(console.ReadTextLine(), "SMITH, J");
  EXPECT_EQ(RowText(screen, 1), "NAME? SMITH, J");
  EXPECT_EQ(RowText(screen, 2), "");
  EXPECT_EQ(RowText(screen, 3), "Redo from start");
  EXPECT_EQ(RowText(screen, 4), "? \"SMITH, J\"");
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST_F(LineEntry, WholeNumbersOverflowAndRounding) {
  keys.Type("40000\r3.5\r");
  // 40000 lies beyond 32767, so it is refused; 3.5 then rounds to the even 4.
  EXPECT_EQ(console.ReadWholeLine(), 4);
  EXPECT_EQ(RowText(screen, 1), "? 40000");
  EXPECT_EQ(RowText(screen, 2), "");
  EXPECT_EQ(RowText(screen, 3), "Overflow");
  EXPECT_EQ(RowText(screen, 4), "Redo from start");
  EXPECT_EQ(RowText(screen, 5), "? 3.5");
}

TEST_F(LineEntry, NumberAnswers) {
  // Nine entries give seven answers, since TWO and 2,3 are refused; the empty entry counts as 0.
  keys.Type("2.0\r 2 \r2 3\r\rTWO\r2,3\r1.5\r2.5\r-7\r");
  std::vector<int> answers;
  for (int i = 0; i < 7; ++i) answers.push_back(console.ReadWholeLine());
  EXPECT_EQ(answers, (std::vector<int>{2, 2, 23, 0, 2, 2, -7}));
  EXPECT_EQ(RowText(screen, 7), "Redo from start");   // after TWO
  EXPECT_EQ(RowText(screen, 10), "Redo from start");  // after 2,3
  keys.Type("0.25\r");
  EXPECT_FLOAT_EQ(console.ReadRealLine(), 0.25f);
}

TEST_F(LineEntry, EditingKeys) {
  // Type ABD, Left, insert C before D; Home, Delete the A; End, Backspace the D.
  keys.Type("ABD\x1b[DC\x1b[H\x1b[3~\x1b[F\x7f\r");
  EXPECT_EQ(console.ReadTextLine(), "BC");
  EXPECT_EQ(RowText(screen, 1), "? BC");
  keys.Type("xyz\x1b[D\x1b[D\x7f\x1b[C\x1b[3~\r");  // Backspace the x, Delete the z
  EXPECT_EQ(console.ReadTextLine(), "y");
  EXPECT_EQ(RowText(screen, 2), "? y");
}

TEST_F(LineEntry, AnswersHoldAtMost255CharactersAndWrapOnTheScreen) {
  keys.Type(std::string(300, 'a') + "\r");
  EXPECT_EQ(console.ReadTextLine(), std::string(255, 'a'));
  // Row 1 holds the prompt and 78 letters, rows 2 and 3 hold 80 each, which leaves 255 - 238 = 17
  // for row 4.
  EXPECT_EQ(RowText(screen, 1), "? " + std::string(78, 'a'));
  EXPECT_EQ(RowText(screen, 4), std::string(17, 'a'));
  EXPECT_EQ(screen.CursorRow(), 5);
}

TEST_F(LineEntry, EchoUsesTheCurrentColours) {
  console.SetColour(Colour::BrightWhite);
  screen.WriteText("Q");
  keys.Type("1\r");
  console.ReadWholeLine();
  EXPECT_EQ(RowColours(screen, 1), "HHHH");
}

TEST_F(LineEntry, AnswerTypedOnTheLastRowScrollsWithTheScreen) {
  for (int i = 0; i < 23; ++i) screen.EndLine();
  screen.WriteText(std::string(70, '-'));
  // After 70 dashes and the prompt only 8 letters fit, so Home must find a start that has scrolled
  // up one row.
  keys.Type("ABCDEFGHIJKLMN\x1b[H\x1b[3~\r");
  EXPECT_EQ(console.ReadTextLine(), "BCDEFGHIJKLMN");
  // The answer wrapped onto row 24 (one scroll) and Enter scrolled once more.
  EXPECT_EQ(RowText(screen, 22), std::string(70, '-') + "? BCDEFGHI");
  EXPECT_EQ(RowText(screen, 23), "JKLMN");
  EXPECT_EQ(RowText(screen, 25), "");
}

TEST_F(LineEntry, KeysRunningOutEndTheWait) { EXPECT_THROW(console.ReadTextLine(), KeysExhausted); }

TEST_F(LineEntry, PollKeyGivesNulAndScanCodeForFunctionKeys) {
  EXPECT_EQ(console.PollKey(), "");
  keys.Type("\x1bOPy");
  // The explicit length keeps the leading NUL, which would otherwise end the string at once.
  EXPECT_EQ(console.PollKey(), std::string("\0;", 2));
  EXPECT_EQ(console.PollKey(), "y");
}

}  // namespace
}  // namespace vigilon::testing
