// The title screen each job opens with.

#include "menu/shell/program.h"

namespace vigilon {

namespace {

// What differs between the jobs' title screens; ShowBanner draws the rest alike for all of them.
struct Banner {
  const char* title;
  // Chosen to centre the title near column 40: 18 characters start at 31, 23 characters at 28,
  // over a 37-character subtitle at 21.
  int titleColumn;
  int emptyLinesAfter;
};

constexpr int kSubtitleColumn = 21;

Banner BannerFor(int job) {
  switch (job) {
    case FileMerge:
      return {"FILE MERGE SUPPORT", 31, 1};
    case FileConversion:
      return {"FILE CONVERSION SUPPORT", 28, 1};
    // Takes record printing and any number without a case of its own.
    default:
      return {"RECORD PRINTING SUPPORT", 28, 2};
  }
}

}  // namespace

void ShowBanner(Console& console, int job) {
  const Banner banner = BannerFor(job);
  Screen& out = console.Out();
  console.ClearScreen();
  for (int i = 0; i < 3; ++i) out.EndLine();
  out.TabTo(banner.titleColumn);
  console.SetColour(Colour::BrightWhite);
  out.WriteText(banner.title);
  out.EndLine();
  console.SetColour(Colour::White);
  out.EndLine();
  out.TabTo(kSubtitleColumn);
  console.SetColour(Colour::BrightWhite);
  out.WriteText("FOR BEHAVIOR MONITORING PROGRAM FILES");
  out.EndLine();
  console.SetColour(Colour::White);
  // Counted after the subtitle's own line end, so record printing leaves one more blank row than
  // the other jobs.
  for (int i = 0; i < banner.emptyLinesAfter; ++i) out.EndLine();
}

}  // namespace vigilon
