/*
 * Drives a Screen through writes, line ends, tabs, colour changes and a clear, then reads back its
 * cursor, row text and colour letters. Each test starts from a new Screen, and the order of its
 * calls matters, since cursor and colour carry over from one call to the next.
 */
#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

TEST(Screen, ScrollsRowsOneToTwentyFourAndLeavesRowTwentyFive) {
  Screen screen;
  for (int i = 1; i <= 24; ++i) {
    screen.WriteText("LINE" + std::to_string(i));
    // The 24th line is left open, so the next EndLine is the one that scrolls.
    if (i < 24) screen.EndLine();
  }
  EXPECT_EQ(screen.CursorRow(), 24);
  screen.EndLine();
  EXPECT_EQ(RowText(screen, 1), "LINE2");
  EXPECT_EQ(RowText(screen, 23), "LINE24");
  EXPECT_EQ(RowText(screen, 24), "");
  EXPECT_EQ(RowText(screen, 25), "");
  EXPECT_EQ(screen.CursorRow(), 24);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(Screen, FullRowIsNotFollowedByAnEmptyRow) {
  Screen screen;
  screen.WriteText(std::string(80, 'a'));
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.LinePosition(), 0);
  screen.EndLine();
  screen.WriteText("b");
  EXPECT_EQ(RowText(screen, 2), "b");
  screen.EndLine();
  screen.EndLine();
  EXPECT_EQ(screen.CursorRow(), 4);
}

TEST(Screen, ColoursApplyToLaterTextAndClearKeepsThem) {
  Screen screen;
  screen.WriteText("A");
  screen.SetColour(Colour::BrightWhite);
  screen.WriteText("B");
  screen.SetColour(Colour::BlackOnWhite);
  screen.WriteText("C");
  screen.SetColour(Colour::Blinking);
  screen.TabTo(6);
  screen.WriteText("D");
  // The tab from column 4 to 6 colours the two cells it passes, so three F cells follow the C.
  EXPECT_EQ(RowColours(screen, 1), ".HRFFF");
  screen.Clear();
  EXPECT_EQ(RowColours(screen, 1), "");
  EXPECT_EQ(screen.CurrentColours(), Colour::Blinking);
  EXPECT_EQ(screen.CursorRow(), 1);
}

TEST(Screen, FitRuleMovesAnItemThatDoesNotFit) {
  Screen screen;
  // Only 6 columns remain from column 75, too few for 8 characters.
  screen.TabTo(75);
  screen.WriteText("ABCDEFGH");
  EXPECT_EQ(RowText(screen, 2), "ABCDEFGH");
  screen.EndLine();
  screen.WriteText(std::string(90, 'x'));  // an item longer than a row is written whole
  EXPECT_EQ(RowText(screen, 3), std::string(80, 'x'));
  EXPECT_EQ(RowText(screen, 4), std::string(10, 'x'));
}

}  // namespace
}  // namespace vigilon::testing
