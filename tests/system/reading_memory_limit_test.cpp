// Reading in bounded memory on the real program: check, report, export and
// plot over a file of one 100 MB line and a 1 GB file of bytes 0, under an
// address-space limit far below either.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/command_run.h"
#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

// Positions 1 to 36 of a header (subject, date, time, weight, menu
// selection, test length, interval, condition), as in the example file.
const std::string kHeaderStart = "RAT01 061587 093000 0253 1 010 060 1";
constexpr size_t kMegabyte = 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

// The real program under an address-space limit of 256 MB (`ulimit -v`):
// over a session whose header line is 100 MB long, and over a sparse 1 GB
// file of bytes 0, check, report, export and plot end as they do without
// the limit, with the same messages, output and exit status. The data file
// and its spec file stand in a folder of their own.
TEST(ReadingMemory, CommandsEndAsWithoutAnAddressSpaceLimit) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit";
  TempDir longLine, zeros;
  const std::string spec = ReadFileBytes(VIGILON_SOURCE_DIR "/examples/SPEC.DOC");
  // RAT01's header with 100 MB before its observer, then its values: three
  // frequencies and ten intervals of each of the three behaviours.
  std::string values = "OBS\r\n1\r\n2\r\n3\r\n";
  for (int i = 0; i < 30; ++i) values += "500\r\n";
  longLine.Write("SPEC.DOC", spec);
  longLine.Write("D.DAT", kHeaderStart + std::string(100 * kMegabyte, 'x') + values);
  zeros.Write("SPEC.DOC", spec);
  ASSERT_EQ(std::system(("truncate -s 1G '" + zeros.path + "/D.DAT'").c_str()), 0);
  struct Case {
    std::string command;
    std::string output;  // a file it writes, compared too ("" for none)
  };
  const Case commands[] = {
      {"check", ""},
      {"report -o R.PRN", "R.PRN"},
      {"export -o T", "T/intervals.csv"},
      {"plot -o P.pdf", ""},
  };
  // The long line fits its study; a gigabyte of NUL bytes is no data file.
  for (const auto& [data, status] : {std::pair{&longLine, 0}, std::pair{&zeros, 1}}) {
    for (const Case& c : commands) {
      const std::string command = c.command + " '" + data->path + "/D.DAT'";
      const CommandResult unlimited = RunCommand(command);
      const CommandResult result = RunCommand(command, {{}, -1, "ulimit -v 262144"});
      EXPECT_EQ(unlimited.status, status) << command << ": " << unlimited.err;
      EXPECT_EQ(result.status, unlimited.status) << command;
      EXPECT_EQ(result.out, unlimited.out) << command;
      EXPECT_EQ(result.err, unlimited.err) << command;
      if (!c.output.empty() && status == 0) {
        ASSERT_TRUE(result.files.count(c.output)) << command;
        EXPECT_EQ(result.files.at(c.output), unlimited.files.at(c.output)) << command;
      }
    }
  }
  // The observer stands after the 100 MB.
  const CommandResult report = RunCommand("report '" + longLine.path + "/D.DAT'", {{}, -1, "ulimit -v 262144"});
  EXPECT_NE(report.out.find("OBSERVER I.D.: OBS"), std::string::npos) << report.err;
}

}  // namespace
}  // namespace vigilon::testing
