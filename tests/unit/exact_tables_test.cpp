// Exact numbers in the export's tables and the plots' labels, the sequence
// table's subjects and cut-off entries, and the date filter's century pivot,
// in the test's own process.
// Expected sums and quotients are worked out here in integer hundredths,
// never with the program's own arithmetic.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <vector>

#include "commands/record_filter.h"
#include "engine/data/data_file_reader.h"
#include "engine/numbers/hundredths.h"
#include "engine/params/spec_file.h"
#include "render/session_plot.h"
#include "analysis/tables/table_builder.h"
#include "analysis/tables/text_tables.h"
#include "tests/exact_study.h"
#include "tests/study_files.h"
#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

using tables::TableId;

// Hundredths as the shortest decimal, by plain integer steps.
std::string HundredthsText(std::int64_t n) {
  std::string text = std::to_string(n / 100);
  if (n % 100 != 0) {
    char part[8];
    std::snprintf(part, sizeof part, ".%02d", static_cast<int>(n % 100));
    text += part;
    if (text.back() == '0') text.pop_back();
  }
  return text;
}

// a / b (both above 0) to 15 significant digits, halves to even, by long
// division in integers; trailing zeros dropped.
std::string QuotientText(std::int64_t a, std::int64_t b) {
  std::string digits = std::to_string(a / b);
  std::int64_t rest = a % b;
  int point = static_cast<int>(digits.size());
  while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1), --point;
  auto significant = [&] { return digits.size() - std::min(digits.find_first_not_of('0'), digits.size()); };
  while (rest != 0 && significant() < 16) {
    rest *= 10;
    digits += static_cast<char>('0' + rest / b);
    rest %= b;
  }
  if (significant() == 16) {
    const size_t cut = digits.size() - 1;
    const char guard = digits[cut];
    digits.resize(cut);
    if (guard > '5' || (guard == '5' && (rest != 0 || (digits.back() - '0') % 2 == 1))) {
      size_t i = digits.size();
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i == 0) {
        digits.insert(0, "1");
        ++point;
      } else {
        ++digits[i - 1];
      }
    }
  }
  std::string text =
      point <= 0 ? "0." + std::string(static_cast<size_t>(-point), '0') + digits
                 : digits.substr(0, static_cast<size_t>(point)) +
                       (static_cast<int>(digits.size()) > point ? "." + digits.substr(static_cast<size_t>(point)) : "");
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// The shortest text of a float, as a single-precision export wrote it.
std::string FloatText(float value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The data file's sum in single precision, interval after interval.
float SingleSum(const std::vector<int>& hundredths) {
  float sum = 0;
  for (int n : hundredths) sum += static_cast<float>(n) / 100.0f;
  return sum;
}

StudyParameters StudyOf(const std::string& spec) {
  Rig rig;
  rig.fs.files["SPEC.DOC"] = spec;
  rig.files.OpenForReading("SPEC.DOC", Channel::SpecificationFile);
  StudyParameters study = ReadSpecificationFields(rig.files);
  rig.files.CloseFile(Channel::SpecificationFile);
  return study;
}

// A data file read as the export reads it: its records and sequence to a
// builder writing CSV lines; the lines of each table and the builder's notes.
struct Tables {
  tables::TextTables text{tables::TextFormat::Csv};
  std::vector<std::string> notes;
  std::vector<SessionRecord> records;
  DataFileState state;

  Tables(const std::string& data, tables::TableOptions options = {}) {
    const StudyParameters study = StudyOf(kSpec3);
    tables::TableBuilder builder(study, options, text);
    Rig rig;
    ToldFailures told;
    ErrorTrap trap(rig.files, told, rig.console);
    rig.fs.files["F.DAT"] = data;
    rig.files.OpenForReading("F.DAT", Channel::DataFile);
    SessionRecord record;
    DataFileReader reader(rig.files, trap, study, record, state);
    builder.BeginFile("F.DAT");
    reader.JudgeFit();
    for (DataFileReader::Item item; (item = reader.Next()) != DataFileReader::Item::End;) {
      if (item == DataFileReader::Item::SequenceStart) {
        builder.SequenceSection(reader, record);
        continue;
      }
      builder.Session(static_cast<int>(reader.RecordPosition()), record, state);
      records.push_back(record);
    }
    notes = builder.TakeNotes();
  }
  // Each line without its CR LF, split at commas (no text here holds one).
  std::vector<std::vector<std::string>> Rows(TableId table) const {
    std::vector<std::vector<std::string>> rows;
    const std::string all(text.Text(table));
    for (size_t start = 0, end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2) {
      std::vector<std::string> fields;
      const std::string line = all.substr(start, end - start);
      for (size_t from = 0;;) {
        const size_t comma = line.find(',', from);
        fields.push_back(line.substr(from, comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
      rows.push_back(fields);
    }
    return rows;
  }
};

// The field of a totals row under a column's name.
std::string Column(const std::vector<std::string>& row, std::string_view name) {
  const auto columns = tables::TableColumns(TableId::Totals);
  const size_t at = static_cast<size_t>(std::find(columns.begin(), columns.end(), name) - columns.begin());
  return at < row.size() ? row[at] : "(no column " + std::string(name) + ")";
}

// Ten intervals of 60 seconds whose single-precision sums and bins are not
// the decimals the file holds: 54.95 summed as 54.949997, 490 as 490.00003,
// a bin of 0.01 and 15.68 as 15.690001.
const std::vector<std::vector<int>> kTen = {{0, 185, 5310, 0, 0, 0, 0, 0, 0, 0},
                                            {3974, 5427, 5229, 3534, 4515, 5473, 4941, 5562, 5379, 4966},
                                            {1, 1568, 0, 0, 0, 0, 0, 0, 0, 12}};

TEST(ExactTables, TotalsSharesAndBinsAreTheExactDecimalsOfTheStoredHundredths) {
  // The fixture shows the fault: each sum in single precision reads otherwise.
  ASSERT_EQ(FloatText(SingleSum(kTen[0])), "54.949997");
  ASSERT_EQ(FloatText(SingleSum(kTen[1])), "490.00003");
  ASSERT_EQ(FloatText(SingleSum({1, 1568})), "15.690001");

  const Tables plain(RecordOf(kTen, "010", "060"));
  const auto totals = plain.Rows(TableId::Totals);
  ASSERT_EQ(totals.size(), 3u);
  const std::int64_t test = 10 * 60 * 100;
  for (size_t b = 0; b < 3; ++b) {
    SCOPED_TRACE("behaviour " + std::to_string(b + 1));
    const std::int64_t sum = std::accumulate(kTen[b].begin(), kTen[b].end(), std::int64_t{0});
    const std::int64_t frequency = static_cast<std::int64_t>(b + 1);  // RecordOf's
    const std::int64_t present = std::count_if(kTen[b].begin(), kTen[b].end(), [](int v) { return v > 0; });
    const std::int64_t first =
        std::find_if(kTen[b].begin(), kTen[b].end(), [](int v) { return v > 0; }) - kTen[b].begin();
    EXPECT_EQ(Column(totals[b], "total_s"), HundredthsText(sum));
    EXPECT_EQ(Column(totals[b], "share_of_test"), QuotientText(sum, test));
    EXPECT_EQ(Column(totals[b], "rate_per_min"), QuotientText(frequency, 10));
    EXPECT_EQ(Column(totals[b], "mean_bout_s"), QuotientText(sum, frequency * 100));
    EXPECT_EQ(Column(totals[b], "intervals_present"), std::to_string(present));
    EXPECT_EQ(Column(totals[b], "share_of_intervals"), present == 10 ? "1" : QuotientText(present, 10));
    EXPECT_EQ(Column(totals[b], "latency_s"), std::to_string(first * 60));
  }
  EXPECT_EQ(Column(totals[0], "total_s"), "54.95");
  EXPECT_EQ(Column(totals[1], "total_s"), "490");
  EXPECT_EQ(Column(totals[0], "latency_s"), "60");
  // Every interval value as the file stored it.
  const auto intervals = plain.Rows(TableId::Intervals);
  ASSERT_EQ(intervals.size(), 30u);
  for (size_t row = 0; row < intervals.size(); ++row)
    EXPECT_EQ(intervals[row].back(), HundredthsText(kTen[row / 10][row % 10])) << row;

  // Bins of two intervals: sums of their hundredths, starts and ends exact.
  tables::TableOptions bins;
  bins.binSeconds = 120;
  const auto binned = Tables(RecordOf(kTen, "010", "060"), bins).Rows(TableId::Intervals);
  ASSERT_EQ(binned.size(), 15u);
  for (size_t row = 0; row < binned.size(); ++row) {
    const std::vector<int>& values = kTen[row / 5];
    const size_t first = row % 5 * 2;
    EXPECT_EQ(binned[row].back(), HundredthsText(values[first] + values[first + 1])) << row;
  }
  EXPECT_EQ(binned[10].back(), "15.69");
}

TEST(ExactTables, AStoredValueOfNoWholeHundredthsIsTheExactDecimalOfTheValueRead) {
  // 1234.5 hundredths read as a float near 12.345; its total adds a whole
  // second; its share is that over 60 seconds.
  const std::vector<std::vector<int>> base = {{0, 100, 0}, {0, 0, 0}, {0, 0, 0}};
  std::string data = RecordOf(base, "001", "020");
  const std::string marker = "\r\n0\r\n100\r\n";
  data.replace(data.find(marker), marker.size(), "\r\n1234.5\r\n100\r\n");
  const Tables t(data);
  const float read = t.records.at(0).intervalSeconds[1][1];
  ASSERT_FALSE(WholeHundredths(read));
  // The float's exact expansion: printf writes every digit of a double.
  char exact[80];
  std::snprintf(exact, sizeof exact, "%.40f", static_cast<double>(read));
  std::string expected = exact;
  expected.erase(expected.find_last_not_of('0') + 1);
  ASSERT_EQ(expected.substr(0, 7), "12.3450");
  const auto intervals = t.Rows(TableId::Intervals);
  EXPECT_EQ(intervals[0].back(), expected);
  EXPECT_EQ(intervals[1].back(), "1");
  const auto totals = t.Rows(TableId::Totals);
  EXPECT_EQ(Column(totals[0], "total_s"), "13" + expected.substr(2));
  // Its mean bout (frequency 1) is that total as a quotient: 15 significant
  // digits (the 16th is below 5 here, so they are cut).
  const std::string total = "13" + expected.substr(2);
  ASSERT_LT(total.at(16), '5');
  EXPECT_EQ(Column(totals[0], "mean_bout_s"), total.substr(0, 16));
}

TEST(ExactNumbers, QuotientsRoundToFifteenDigitsHalvesToEven) {
  struct Case {
    ExactDecimal a, b;
    const char* text;
  } cases[] = {
      {ExactDecimal::OfWhole(1), ExactDecimal::OfWhole(3), "0.333333333333333"},
      {ExactDecimal::OfWhole(2), ExactDecimal::OfWhole(3), "0.666666666666667"},
      {ExactDecimal::OfWhole(1), ExactDecimal::OfWhole(8), "0.125"},
      {ExactDecimal::OfWhole(-5495, -2), ExactDecimal::OfWhole(600), "-0.0915833333333333"},
      {ExactDecimal::OfWhole(1000000000000005, -15), ExactDecimal::OfWhole(1), "1"},                 // a tie, even
      {ExactDecimal::OfWhole(1000000000000015, -15), ExactDecimal::OfWhole(1), "1.00000000000002"},  // a tie, odd
      {ExactDecimal::OfWhole(9999999999999995), ExactDecimal::OfWhole(1), "10000000000000000"},      // carries
      {ExactDecimal::OfWhole(7), ExactDecimal::OfWhole(7, -3), "1000"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExactDecimal::Quotient(c.a, c.b).Text(), c.text) << c.text;
}

TEST(ExactNumbers, SumsTextsAndFixedPlaces) {
  ExactValue sum;
  for (int i = 0; i < 60; ++i) sum += 0.01f;
  EXPECT_EQ(sum.Hundredths(), 60);
  ExactValue mixed = ExactValue::Of(0.5f);
  mixed += 0.1f;  // hundredths: 0.1, not the float's 0.100000001490116...
  mixed += std::ldexp(1.0f, -20);
  EXPECT_EQ(mixed.Decimal().Text(), "0.60000095367431640625");
  EXPECT_EQ(ExactDecimal::OfFloat(1e10f).Text(), "10000000000");
  EXPECT_EQ(ExactDecimal::OfFloat(-0.1f).Text(), "-0.100000001490116119384765625");
  struct Fixed {
    ExactDecimal value;
    const char* text;
  } fixed[] = {{ExactDecimal::OfHundredths(184742), "1847.42"}, {ExactDecimal::OfWhole(490), "490.00"},
               {ExactDecimal::OfWhole(5, -3), "0.01"},          {ExactDecimal::OfWhole(-4, -3), "0.00"},
               {ExactDecimal::OfWhole(-995, -3), "-1.00"},      {ExactDecimal(), "0.00"}};
  for (const Fixed& f : fixed) EXPECT_EQ(f.value.Fixed(2), f.text);
  // Floats from 2^17 on lie a hundredth or more apart: no whole hundredths.
  EXPECT_EQ(WholeHundredths(15.69f), 1569);
  EXPECT_EQ(WholeHundredths(-0.01f), -1);
  EXPECT_EQ(WholeHundredths(131071.99f), 13107199);
  EXPECT_FALSE(WholeHundredths(131072.0f));
  EXPECT_FALSE(WholeHundredths(std::nextafter(15.69f, 16.0f)));
}

TEST(ExactPlots, TheTimeBudgetTellsTheExactSumWithTwoDecimals) {
  // An hour in intervals of 30 seconds, 27.12 seconds in each: in single
  // precision 3254.405, exactly 3254.40.
  std::vector<std::vector<int>> values = {std::vector<int>(120, 2712), std::vector<int>(120, 0),
                                          std::vector<int>(120, 1)};
  ASSERT_NE(FloatText(SingleSum(values[0])).substr(0, 7), "3254.4");
  const Tables t(RecordOf(values, "060", "030"));
  const StudyParameters study = StudyOf(kSpec3);
  const render::PlotLayout layout = render::LayOutSessionPlot({study, t.records.at(0), t.state});
  std::vector<std::string> budget;
  for (const render::Label& label : layout.labels)
    if (label.kind == render::LabelKind::BudgetValue) budget.push_back(label.text.substr(0, label.text.find("   ")));
  auto twoDecimals = [](std::int64_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld s", static_cast<long long>(n / 100), static_cast<long long>(n % 100));
    return std::string(text);
  };
  EXPECT_EQ(budget, (std::vector<std::string>{twoDecimals(2712 * 120), twoDecimals(0), twoDecimals(120)}));
}

TEST(ExactSequence, SubjectsAsPrintedAndAnEntryCutOffAfterItsSubject) {
  const std::string record = RecordOf({{0}, {0}, {0}}, "001", "060");
  struct Case {
    const char* section;
    std::vector<std::string> subjects, behaviours;
    std::vector<std::string> transitions;  // subject from to count probability
    size_t notes;
  } cases[] = {
      // A text subject, and a last pair with no behaviour.
      {"A13\r\n2 2\r\n2 1\r\n1 2\r\n2\r\n", {"A1", "2", "2", "1", "2"}, {"3", "2", "1", "2", ""}, {"2 2 1 1 1"}, 1},
      // A subject text that is a number joins that subject's later entries.
      {"01 1\r\n1 2\r\n2 3\r\n1 1\r\n", {"1", "1", "2", "1"}, {"1", "2", "3", "1"}, {"1 1 2 1 1", "1 2 1 1 1"}, 0},
  };
  for (const Case& c : cases) {
    const Tables t(record + c.section);
    std::vector<std::string> subjects, behaviours, transitions;
    for (const auto& row : t.Rows(TableId::Sequence)) {
      subjects.push_back(row[3]);
      behaviours.push_back(row[4]);
    }
    for (const auto& row : t.Rows(TableId::Transitions))
      transitions.push_back(row[2] + " " + row[3] + " " + row[5] + " " + row[7] + " " + row[8]);
    EXPECT_EQ(subjects, c.subjects) << c.section;
    EXPECT_EQ(behaviours, c.behaviours) << c.section;
    EXPECT_EQ(transitions, c.transitions) << c.section;
    ASSERT_EQ(t.notes.size(), c.notes) << c.section;
    if (c.notes) {
      EXPECT_NE(t.notes[0].find("entry 5"), std::string::npos) << t.notes[0];
    }
  }
}

TEST(DateFilter, TwoDigitYearsFollowTheCenturyPivot) {
  struct Case {
    int pivot;
    const char* date;
    const char* stored;  // the record's date
    bool accepted;
  } cases[] = {
      {70, "1960-06-15", "06-15-60", false},
      {70, "2060-06-15", "06-15-60", true},
      {50, "1960-06-15", "06-15-60", true},
      {50, "2060-06-15", "06-15-60", false},
      {50, "06-15-60", "06-15-60", true},
      {50, "01-01-60..01-01-40", "06-15-99", true},
      {50, "01-01-60..01-01-40", "06-15-41", false},
  };
  for (const Case& c : cases) {
    // The pivot given before and after the date.
    for (bool pivotFirst : {true, false}) {
      cli::RecordFilter filter;
      if (pivotFirst) {
        ASSERT_EQ(filter.SetCenturyPivot(c.pivot), "");
        ASSERT_EQ(filter.SetDate(c.date), "") << c.date;
      } else {
        filter.SetDate(c.date);  // may be refused at the default pivot
        ASSERT_EQ(filter.SetCenturyPivot(c.pivot), "") << c.date;
      }
      SessionRecord record;
      record.testDate = c.stored;
      EXPECT_EQ(filter.Accepts(record, 1), c.accepted) << c.pivot << " " << c.date << " " << c.stored;
    }
  }
  // A range that is one only under its pivot is refused without it.
  cli::RecordFilter plain;
  EXPECT_NE(plain.SetDate("01-01-60..01-01-40").find("ends before it starts"), std::string::npos);
  cli::RecordFilter leap;
  ASSERT_EQ(leap.SetDate("02-29-00"), "");
  EXPECT_NE(leap.SetCenturyPivot(0), "");  // 1900 has no 29 February
}

}  // namespace
}  // namespace vigilon::testing
