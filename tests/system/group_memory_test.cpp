// Summaries and plots of many groups and many sessions in bounded memory:
// the real program over 50,000 short sessions, each of its own subject,
// under an address-space limit far below what keeping every group's rows
// or every dot's path would take (a summary or a PNG that did so ran out of
// memory there), ends well.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/command_run.h"
#include "tests/poppler.h"
#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// `count` one-interval sessions of the example study's three behaviours,
// subject after subject (five letters and digits), in its two conditions.
std::string ManySubjects(int count) {
  const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string data;
  for (int n = 0; n < count; ++n) {
    std::string subject(5, '0');
    for (int k = n, at = 4; at >= 0; --at, k /= 36) subject[static_cast<size_t>(at)] = digits[k % 36];
    data += subject + " 061587 093000 0253 1 001 060 " + std::to_string(1 + n % 2) + " OBS\r\n";
    const int seconds[] = {n % 61, (n * 7) % 61, (n * 13) % 61};
    for (int s : seconds) data += (s > 0 ? "1" : "0") + std::string("\r\n");
    for (int s : seconds) data += std::to_string(s * 100) + "\r\n";
  }
  return data;
}

TEST(GroupMemory, ManyGroupsAndSessionsEndAsWithoutAnAddressSpaceLimit) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit";
  const CommandSetup setup{
      {{"SPEC.DOC", ReadFileBytes(VIGILON_SOURCE_DIR "/examples/SPEC.DOC")}, {"D.DAT", ManySubjects(50000)}},
      -1,
      "ulimit -v 262144"};
  struct Case {
    std::string command;
    std::string output;  // the file it writes ("": standard output)
  };
  const Case cases[] = {
      {"summary --by subject --measure total_s D.DAT", ""},
      {"summary --by subject --measure total_s --measure latency_s -o S D.DAT", "S/groups.csv"},
      {"summary --by subject --measure total_s -o S.xlsx D.DAT", "S.xlsx"},
      {"plot --by condition -o P.pdf D.DAT", "P.pdf"},
      {"plot --by condition --format png -o G D.DAT", "G/by-condition-total_s.png"},
      {"plot --by condition --format svg -o V D.DAT", "V/by-condition-total_s.svg"},
  };
  std::string text;
  for (const Case& c : cases) {
    const CommandResult limited = RunCommand(c.command, setup);
    EXPECT_EQ(limited.status, 0) << c.command << ": " << limited.err;
    EXPECT_EQ(limited.err, "") << c.command;
    if (c.output.empty())
      text = limited.out;
    else
      EXPECT_GT(limited.files.count(c.output) ? limited.files.at(c.output).size() : 0, 1000u) << c.command;
  }
  // Every subject is a group: a row a group and behaviour, and the header.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 50000 * 3);
  EXPECT_NE(text.find("\n00000 "), std::string::npos);
  EXPECT_NE(text.find("\n012KV "), std::string::npos);  // the last subject, 49,999 in base 36
}

// A plot of more groups than a page shows apart is refused, naming how many,
// and writes nothing; a page of many dots gets them as an image while its
// texts stay text, and a page of few has no image.
TEST(GroupMemory, APlotOfTooManyGroupsIsRefusedAndManyDotsAreAnImage) {
  const std::string spec = ReadFileBytes(VIGILON_SOURCE_DIR "/examples/SPEC.DOC");
  const CommandResult many =
      RunCommand("plot --by subject -o P.pdf D.DAT", {{{"SPEC.DOC", spec}, {"D.DAT", ManySubjects(101)}}});
  EXPECT_EQ(many.status, 1);
  EXPECT_NE(many.err.find("P.pdf: the sessions fall in 101 groups by subject, more than a plot shows apart (at most "
                          "100)"),
            std::string::npos)
      << many.err;
  EXPECT_FALSE(many.files.count("P.pdf"));
  EXPECT_EQ(RunCommand("plot --by subject -o P.pdf D.DAT", {{{"SPEC.DOC", spec}, {"D.DAT", ManySubjects(100)}}}).status,
            0);

  TempDir dir;
  for (const auto& [sessions, image] : {std::pair{1000, false}, std::pair{7000, true}}) {
    // 3 behaviours a session: 3,000 dots, and 21,000.
    const CommandResult plot =
        RunCommand("plot --by condition -o P.pdf D.DAT", {{{"SPEC.DOC", spec}, {"D.DAT", ManySubjects(sessions)}}});
    ASSERT_EQ(plot.status, 0) << plot.err;
    const std::string path = dir.Write("P" + std::to_string(sessions) + ".pdf", plot.files.at("P.pdf"));
    const std::string images = Capture("pdfimages -list '" + path + "'");
    const size_t rows = static_cast<size_t>(std::count(images.begin(), images.end(), '\n'));
    EXPECT_EQ(rows > 2, image) << sessions << " sessions:\n" << images;
    const std::string text = Capture("pdftotext -raw '" + path + "' -");
    EXPECT_NE(text.find(std::to_string(sessions) + " SESSIONS OF D.DAT"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace vigilon::testing
