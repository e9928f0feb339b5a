// Damaged and mismatched inputs of every kind end in a message and an
// orderly end or retry, never a crash or a hang.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/binary_run.h"
#include "tests/study_files.h"

namespace vigilon::testing {
namespace {

// Reproducible noise from a linear congruential generator: the same seed gives the same bytes.
// Unsigned arithmetic wraps by definition. Bits 16 to 23 are taken because the lowest bits of such
// a generator repeat quickly; seed 1 first gives 1103527590, whose byte is 198.
std::string Garbage(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(seed >> 16);
  }
  return bytes;
}

// Job 3 with the given specification and data files, reporting every record.
BinaryRun Job3(const std::string& spec, const std::string& data, const std::string& dataName = "D.DAT") {
  // The data is stored as D.DAT whatever name is typed, so a test can type the name of something
  // else. Each \r ends one answer.
  return RunBinary("3\rY\r3\rS.DOC\r\r\rN\r" + dataName + "\r\rR.TXT\r\rQ", {{"S.DOC", spec}, {"D.DAT", data}});
}

TEST(BadInput, DamagedFilesEndInAMessage) {
  struct Case {
    const char* what;
    std::string spec, data;
    // Alternatives are separated by '|', and one of them on any screen is enough.
    const char* message;
  };
  const Case cases[] = {
      {"garbage specification", Garbage(4000, 1), Record(kHeader40), "PRESS Q TO QUIT."},
      {"garbage data", kSpec2, Garbage(20000, 2), "PROGRAM TERMINATED.|DATA FILE INCOMPATIBLE"},
      {"garbage data 2", kSpec2, Garbage(20000, 3), "PROGRAM TERMINATED.|DATA FILE INCOMPATIBLE"},
      {"one 10 MB line", kSpec2, std::string(10 * 1024 * 1024, 'X'), "DATA FILE INCOMPATIBLE WITH SPECIFICATIONS."},
      {"1E40 everywhere", "1E40\r\n", Record(kHeader40), "SPEC FILE: BEHAVIOR COUNT IS NOT 0 TO 35."},
      {"&HFFFFF as a count", "&HFFFFF\r\n", Record(kHeader40), "SPEC FILE: BEHAVIOR COUNT IS NOT 0 TO 35."},
      {"huge values", kSpec2, Header("RAT01") + "\r\n99999999999\r\n-0\r\n1E40\r\n", "DATA FILE INCOMPATIBLE"},
      {"odd header numbers", kSpec2, Record("RAT01 061587 093000 &HFF-0 &H1 1E1 1 ABC", 2, 6), "PROGRAM TERMINATED."},
      {"interval from &H", kSpec2, Record("RAT01 061587 093000 0253-0 &H2 &H0 1 ABC"), "DATA FILE INCOMPATIBLE"},
  };
  for (const Case& c : cases) {
    BinaryRun run = Job3(c.spec, c.data);
    EXPECT_TRUE(run.status == 0 || run.status == 1) << c.what << " status " << run.status << run.err;
    ASSERT_FALSE(run.screens.empty()) << c.what;
    bool shown = false;
    std::string alternatives = c.message;
    // The min makes the last alternative run to the end of the text. With the bar at 19 of 42
    // characters, the pieces start at 0 and 20, and the next start, 43, ends the loop.
    for (size_t start = 0; start <= alternatives.size();) {
      size_t bar = std::min(alternatives.find('|', start), alternatives.size());
      for (const auto& s : run.screens) shown = shown || s.Shows(alternatives.substr(start, bar - start));
      start = bar + 1;
    }
    EXPECT_TRUE(shown) << c.what;
  }
}

TEST(BadInput, NamesThatAreNotFiles) {
  char name[] = "/tmp/vigilon-fifo-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable array, not a literal.
  std::string dir = mkdtemp(name);
  std::string fifo = dir + "/fifo";
  mkfifo(fifo.c_str(), 0644);
  // A name longer than common file systems allow, a directory, a pipe without a writer, whose
  // plain opening for reading would block, and a device that never ends. Each must be refused
  // without waiting.
  for (const std::string& dataName : {std::string(300, 'N'), std::string("/tmp"), fifo, std::string("/dev/zero")}) {
    BinaryRun run = Job3(kSpec2, "", dataName);
    EXPECT_EQ(run.status, 1) << dataName.substr(0, 40);
    EXPECT_TRUE(run.screens.back().Shows("PRESS Q TO QUIT.")) << dataName.substr(0, 40);
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(BadInput, PcCharactersAreShownNotObeyed) {
  // A header holding PC letters and an ESC: the review screen shows their
  // glyphs; nothing reaches the screen as a control character.
  std::string header =
      "R\x82T\x1b"
      "1 061587 093000 0253 2 030 060 3 \x9a\x01\x7f";
  BinaryRun run = RunBinary("1\rY\r1\r\r\r\rD.DAT\r\rN\r\r", {{"SPEC.DOC", kSpec2}, {"D.DAT", Record(header)}});
  EXPECT_EQ(run.status, 0) << run.err;
  const LoggedScreen* review = nullptr;
  for (const auto& s : run.screens)
    if (s.Shows("PRINT THIS RECORD")) review = &s;
  // Asserted because the pointer is dereferenced next and stays null if no screen matched.
  ASSERT_NE(review, nullptr);
  EXPECT_EQ(review->rows[2], At(20, "SUBJECT NAME: R\u00e9T\u21901"));
  EXPECT_EQ(review->rows[14], At(20, "OBSERVER I.D.: \u00dc\u263a\u2302"));
}

}  // namespace
}  // namespace vigilon::testing
