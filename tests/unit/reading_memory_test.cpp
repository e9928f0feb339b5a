// Reading in bounded memory. A long field is held only as far as the field
// rules can use it: a header line as its first 36 and last 3 characters, a
// number field as a text of the same value; what the rules make of it (its
// value, the next field, the offsets) is what the whole field gives. A step
// over a field too long to keep behind is read again from the file when it
// is repeated.

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>

#include "engine/data/data_file_reader.h"
#include "engine/data/session_record.h"
#include "engine/files/field_rules.h"
#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

constexpr TextFieldKeep kHeader = DataFileReader::kHeaderKept;
// Positions 1 to 36 of a header (subject, date, time, weight, menu
// selection, test length, interval, condition), as in the example file.
const std::string kHeaderStart = "RAT01 061587 093000 0253 1 010 060 1";
constexpr size_t kMegabyte = 1024 * 1024;

struct LongFields : ::testing::Test {
  Rig rig;
  TextFiles& files = rig.files;

  void Give(const std::string& content, size_t readChunk = 7) {
    if (files.IsOpen(Channel::DataFile)) files.CloseFile(Channel::DataFile);
    rig.fs.readChunk = readChunk;
    rig.fs.files["IN.DAT"] = content;
    files.OpenForReading("IN.DAT", Channel::DataFile);
  }
  // The field, kept as `keep` says, and the field after it.
  std::pair<std::string, std::string> TwoFields(const std::string& content, TextFieldKeep keep) {
    Give(content);
    std::string first = files.ReadTextField(Channel::DataFile, keep);
    return {first, files.ReadTextField(Channel::DataFile)};
  }
};

// What the decoding of a header line gives, as one text.
std::string Decoded(const std::string& line) {
  SessionRecord record;
  DataFileState state;
  StudyParameters study;
  study.behaviourCount = 1;
  record.headerLine = line;
  DecodeHeader(record, state, study);
  return record.subjectName + "|" + record.testDate + "|" + record.testTime + "|" + record.subjectWeight + "|" +
         std::to_string(record.menuSelectionNumber) + "|" + std::to_string(record.testLengthMinutes) + "|" +
         std::to_string(record.accumulationIntervalSeconds) + "|" + std::to_string(record.conditionNumber) + "|" +
         record.observerId;
}

// A field where a header is due is kept as its first 36 and last 3
// characters once it is longer than 39, wherever the bytes that make it long
// stand (inside, trailing, leading, dropped ones, in quotes), read 7 bytes at
// a time; it decodes as the whole line does and the next field follows.
TEST_F(LongFields, AHeaderLineIsKeptAsItsHeadAndTail) {
  const std::string far(3 * kMegabyte, 'x');
  const std::string cases[] = {
      kHeaderStart + "ABC",        // 39: kept whole
      kHeaderStart + "ABCD",       // one beyond
      kHeaderStart + far + "OBS",  // far beyond
      kHeaderStart + "OB" + std::string(kMegabyte, ' ') + "S" + std::string(2 * kMegabyte, ' '),
      std::string(kMegabyte, '\t') + "  " + kHeaderStart + "OBS",
      kHeaderStart + std::string(2 * kMegabyte, '\0') + "OBS",
      kHeaderStart + std::string(kMegabyte, '\n') + "OBS",
      "\"" + kHeaderStart + std::string(kMegabyte, ',') + "OBS\"",
      std::string(2 * kMegabyte, '\0') + "12 5",  // a short field: a sequence entry
  };
  for (const std::string& field : cases) {
    const std::string content = field + "\r\nNEXT\r\n";
    const auto [whole, wholeNext] = TwoFields(content, {});
    const auto [kept, next] = TwoFields(content, kHeader);
    const std::string expected = whole.size() <= 39 ? whole : whole.substr(0, 36) + whole.substr(whole.size() - 3);
    EXPECT_EQ(kept, expected) << field.size();
    EXPECT_EQ(next, "NEXT");
    EXPECT_EQ(wholeNext, "NEXT");
    if (IsHeader(whole)) {
      EXPECT_EQ(Decoded(kept), Decoded(whole)) << field.size();
    }
  }
}

// The number rule as a value field's judge sees the text: a number as it
// stands (every character part of it), and, for one that is not, letters
// in it.
bool NumberAsItStands(std::string_view text) {
  size_t i = 0, digits = 0;
  auto run = [&] {
    size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  digits += run();
  if (i < text.size() && text[i] == '.') ++i, digits += run();
  if (digits == 0) return false;
  if (i < text.size() && std::string_view("EeDd").find(text[i]) != std::string_view::npos) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (run() == 0) return false;
  }
  return i == text.size();
}
bool HasLetter(std::string_view text) {
  for (char c : text)
    if (std::isalpha(static_cast<unsigned char>(c))) return true;
  return false;
}

std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// A number field longer than what is kept reads as the same value, bit for
// bit, as the whole field's text does by the text-to-number rule, and is
// judged alike; one at the limit is kept as it stands. Read 7 bytes at a
// time, in CR LF and LF files, as text and as a number, and in memory.
TEST_F(LongFields, ANumberFieldKeepsItsValue) {
  const size_t limit = kNumberTextKept;
  const std::string zeros(5000, '0');
  std::vector<std::string> fields = {
      std::string(limit, '1'),              // at the limit: as it stands
      std::string(limit + 1, '1'),          // one beyond
      "1" + std::string(limit, '0'),        // beyond double range
      std::string(kMegabyte, '0') + "1.5",  // far beyond
      "9007199254740993" + zeros,           // halfway between two doubles: to the even one
      "9007199254740993" + zeros + "1",     // just above halfway: up
      "." + std::string(4500, '0') + "7",   // far below double range
      "." + std::string(320, '0') + "494065645841246544176568792868221372365" + zeros,  // smallest doubles
      "-" + zeros,                                                                      // -0
      "1" + zeros + "E-5000",
      "1E" + zeros + "5",
      "1E+" + std::string(5000, '9'),
      "1E-" + std::string(5000, '9'),
      "&H" + zeros + "FFFF",  // a 16-bit pattern: -1
      "&H" + std::string(5000, 'F'),
      "&O" + std::string(5000, '7'),
      "&HFFFF" + std::string(5000, 'x'),      // the number ends early
      "12" + std::string(5000, '\t') + "34",  // skipped inside
      std::string(5000, 'x'),
      std::string(5000, '\0') + "x",
      "+" + std::string(5000, '\t'),
      "-." + zeros + "e",
  };
  // A sweep of long parts in every place of a number.
  const std::string longDigits = [] {
    std::string digits;
    while (digits.size() < 3000) digits += "12345678901234567890";
    return digits;
  }();
  for (std::string sign : {"", "-"})
    for (std::string whole : {std::string(), std::string(3000, '0'), longDigits})
      for (std::string fraction :
           {std::string(), std::string("."), "." + std::string(3000, '0') + "5", "." + longDigits})
        for (std::string exponent : {std::string(), std::string("E"), "e-" + std::string(3000, '0') + "12",
                                     std::string("D+307"), std::string("E99999999999999999999")})
          for (std::string tail : {std::string(), std::string("Z"), std::string("\t3"), std::string(1, '\0')})
            fields.push_back(sign + whole + fraction + exponent + tail);

  for (const std::string& field : fields) {
    const std::uint64_t expected = Bits(TextToNumber(field));
    for (const char* lineEnd : {"\r\n", "\n"}) {
      const std::string content = field + lineEnd + "7" + lineEnd;
      Give(content);
      const std::string kept = files.ReadNumberText(Channel::DataFile);
      EXPECT_EQ(Bits(TextToNumber(kept)), expected) << field.size() << " " << field.substr(0, 40);
      EXPECT_EQ(NumberAsItStands(kept), NumberAsItStands(field)) << field.substr(0, 40);
      if (!NumberAsItStands(field)) {
        EXPECT_EQ(HasLetter(kept), HasLetter(field)) << field.substr(0, 40);
      }
      EXPECT_LE(kept.size(), limit + 1);
      if (field.size() <= limit) {
        EXPECT_EQ(kept, field);
      }
      EXPECT_EQ(files.ReadNumberField(Channel::DataFile), 7);
      Give(content);
      EXPECT_EQ(Bits(files.ReadNumberField(Channel::DataFile)), expected) << field.substr(0, 40);
      MemoryBytes memory(content);
      EXPECT_EQ(Bits(ReadNumberFieldFrom(memory)), expected) << field.substr(0, 40);
    }
  }
}

// A step whose field is longer than what is kept behind the current place
// (1 MB) is read again from the file when it is undone and repeated, after a
// failure of the file too; blanks looked at ahead by the end-of-file test
// are not held, and the offsets stay those of the whole file.
TEST_F(LongFields, AStepOverALongFieldIsReadAgainFromTheFile) {
  const std::string field = kHeaderStart + std::string(3 * kMegabyte, 'x') + "OBS";
  const std::string kept = kHeaderStart + "OBS";
  const std::string content = "FIRST\r\n" + field + "\r\nNEXT\r\n";
  for (bool failing : {false, true}) {
    Give(content, 4096);
    EXPECT_EQ(files.ReadTextField(Channel::DataFile), "FIRST");
    auto mark = files.BeginStep();
    if (failing) {
      rig.fs.faults.FailNth(Op::Read, 600, ErrorCode::DeviceIoError);  // about 2.4 MB into the field
      EXPECT_EQ(ErrorOf([&] { files.ReadTextField(Channel::DataFile, kHeader); }), ErrorCode::DeviceIoError);
    } else {
      EXPECT_EQ(files.ReadTextField(Channel::DataFile, kHeader), kept);
    }
    files.RollbackStep(mark);
    files.EndStep();
    EXPECT_EQ(files.Position(Channel::DataFile), 7u);
    files.BeginStep();
    EXPECT_EQ(files.ReadTextField(Channel::DataFile, kHeader), kept) << failing;
    files.EndStep();
    EXPECT_EQ(files.ReadTextField(Channel::DataFile), "NEXT");
    EXPECT_TRUE(files.AtEndOfFile(Channel::DataFile));
  }

  const std::string blanks(3 * kMegabyte, ' ');
  Give("A\r\n" + blanks + "12\r\n", 4096);
  EXPECT_EQ(files.ReadTextField(Channel::DataFile), "A");
  auto mark = files.BeginStep();
  EXPECT_FALSE(files.AtEndOfFile(Channel::DataFile));
  EXPECT_EQ(files.Position(Channel::DataFile), 3u);
  files.RollbackStep(mark);
  files.EndStep();
  EXPECT_FALSE(files.AtEndOfFile(Channel::DataFile));
  EXPECT_EQ(files.ReadNumberField(Channel::DataFile), 12);
  EXPECT_TRUE(files.AtEndOfFile(Channel::DataFile));
  Give("A\r\n" + blanks, 4096);
  EXPECT_EQ(files.ReadTextField(Channel::DataFile), "A");
  EXPECT_TRUE(files.AtEndOfFile(Channel::DataFile));
  EXPECT_EQ(ErrorOf([&] { files.ReadTextField(Channel::DataFile); }), ErrorCode::InputPastEnd);
}

}  // namespace
}  // namespace vigilon::testing
