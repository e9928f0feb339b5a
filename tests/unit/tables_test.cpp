// The export tables in the test's own process: their rows from hand-made
// files, the number and date texts, and the CSV and TSV lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <set>

#include "engine/data/data_file_reader.h"
#include "engine/params/spec_file.h"
#include "analysis/tables/kept_table.h"
#include "analysis/tables/table_builder.h"
#include "analysis/tables/table_output.h"
#include "analysis/tables/text_tables.h"
#include "tests/study_files.h"
#include "tests/test_support.h"
#include "engine/text/charset.h"

namespace vigilon::testing {
namespace {

using tables::Cell;
using tables::TableId;
using tables::TextFormat;
using tables::TextTables;

// Three behaviours, conditions and menu selections with texts in the PC set.
const std::string kSpec3 =
    "3\r\nGROOMING\r\n\"EATING, SLOW\"\r\nR\x81HREN\r\n1\r\n20\r\n2\r\n2\r\nSALINE\r\n\"SAY \"\r\nGRAMS\r\n"
    "SEX\r\nMALE\r\nFEMALE\r\n";

// The spec text goes into a Rig made for this call alone, is opened on the specification channel
// and read field by field. The study is returned by value after the channel is closed, so it
// outlives the Rig and can be used by several builders.
StudyParameters StudyOf(const std::string& spec) {
  Rig rig;
  rig.fs.files["SPEC.DOC"] = spec;
  rig.files.OpenForReading("SPEC.DOC", Channel::SpecificationFile);
  StudyParameters study = ReadSpecificationFields(rig.files);
  rig.files.CloseFile(Channel::SpecificationFile);
  return study;
}

// Reads a data file with the one reader of data files, as a command does
// (conditions masked when hidden), and gives its records and sequence to
// the builder.
void Feed(tables::TableBuilder& builder, const StudyParameters& study, const std::string& name,
          const std::string& data) {
  // A fresh Rig for each call means that two files fed in turn, as in the output test below, share
  // no open channel or position. What carries over between them is in the builder.
  Rig rig;
  ToldFailures told;
  ErrorTrap trap(rig.files, told, rig.console);
  rig.fs.files[name] = data;
  rig.files.OpenForReading(name, Channel::DataFile);
  // The record and the state are shared ground: the reader gets both when it is made, and the
  // builder is handed the same two after Next. An item must therefore reach the builder before the
  // following Next.
  SessionRecord record;
  DataFileState state;
  DataFileReader reader(rig.files, trap, study, record, state);
  // The builder has to know the file's name before its first item, since the name is the first
  // cell of the rows it writes.
  builder.BeginFile(name);
  for (DataFileReader::Item item; (item = reader.Next()) != DataFileReader::Item::End;) {
    // The builder gets the reader itself here, not a finished item, as the section's entries are
    // still to be read from it. The continue keeps the section from being written as one more
    // session.
    if (item == DataFileReader::Item::SequenceStart) {
      builder.SequenceSection(reader, record);
      continue;
    }
    // Masking changes the record in place, so it has to come before the builder sees it. With the
    // condition hidden, the session's row then has an empty condition number and XXXXX for its
    // text.
    MaskCondition(record, study);
    builder.Session(static_cast<int>(reader.RecordPosition()), record, state);
  }
}

// Runs a spec and a data text through reader and builder once, in the constructor, and keeps the
// resulting CSV. Study and builder are gone afterwards; the tests look at the tables alone. The
// file name is fixed, so expected rows begin with B:\RATS.DAT.
struct Export {
  TextTables tables{TextFormat::Csv};
  explicit Export(const std::string& spec, const std::string& data, tables::TableOptions options = {},
                  bool conditionHidden = false)
      : tables(TextFormat::Csv) {
    StudyParameters study = StudyOf(spec);
    // Set before the builder is made and the data fed, because Feed masks by this same study.
    study.conditionHidden = conditionHidden;
    tables::TableBuilder builder(study, options, tables);
    Feed(builder, study, "B:\\RATS.DAT", data);
  }
  // Cuts the table's text at each line feed and leaves the carriage return of the CSV line end in
  // place, which is why expected lines in these tests end in \r. A line end inside a quoted cell
  // would also cut here. An empty table gives no lines.
  std::vector<std::string> Lines(TableId table) {
    std::vector<std::string> lines;
    const std::string text(tables.Text(table));
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }
};

// One session of 60 seconds in intervals of 20: behaviour 1 spends 12.5,
// 12.34 and 0 seconds in them, behaviour 2 7.5, 7.66 and 20, behaviour 3
// nothing; frequencies 3, 2 and 0.
const std::string kShortHeader =
    "RAT\x81"
    "1 021592 101500 0100 1 001 020 2 OBS";
const std::string kShortRecord =
    kShortHeader + "\r\n3\r\n2\r\n0\r\n1250\r\n1234\r\n0\r\n750\r\n766\r\n2000\r\n0\r\n0\r\n0\r\n";

TEST(TableNumbers, ShortestTextThatReadsBackInItsPrecision) {
  struct Case {
    Cell cell;
    const char* text;
  } cases[] = {{Cell::Of(12.34f), "12.34"},
               {Cell::Of(30.0f), "30"},
               {Cell::Of(0.5f), "0.5"},
               {Cell::Of(1.0f / 3), "0.33333334"},
               {Cell::Of(-2.5f), "-2.5"},
               {Cell::Of(1e10f), "1e+10"},
               {Cell::Of(std::int64_t{7}), "7"},
               {Cell::Of(25.3), "25.3"},
               {Cell::Of(0.1f), "0.1"},
               {Cell::HundredthsOf(1569), "15.69"},
               {Cell::HundredthsOf(49000), "490"},
               {Cell::HundredthsOf(-5), "-0.05"},
               {Cell::HundredthsOf(10), "0.1"},
               {Cell::HundredthsOf(INT64_MIN), "-92233720368547758.08"}};
  for (const Case& c : cases) {
    char text[tables::kNumberTextMax];
    EXPECT_EQ(std::string(text, FormatNumber(c.cell, text)), c.text);
  }
  // A spreadsheet gets the double of the short text, not the float widened,
  // and the double nearest to an exact decimal.
  EXPECT_EQ(tables::SpreadsheetValue(Cell::Of(12.34f)), 12.34);
  EXPECT_NE(static_cast<double>(12.34f), 12.34);
  EXPECT_EQ(tables::SpreadsheetValue(Cell::HundredthsOf(1569)), 15.69);
  EXPECT_EQ(tables::SpreadsheetValue(Cell::HundredthsOf(INT64_MAX)), 92233720368547758.07);
  EXPECT_EQ(tables::SpreadsheetValue(Cell::DecimalOf("0.0915833333333333")), 0.0915833333333333);
}

// The texts held by their bits and the digits of small whole numbers are
// std::to_chars's own: values met again (and ones that share a slot), the
// edges of the small range, and random bit patterns.
TEST(TableNumbers, HeldAndSmallWholeTextsAreThoseOfToChars) {
  auto text = [](const Cell& cell) {
    char out[tables::kNumberTextMax];
    return std::string(out, FormatNumber(cell, out));
  };
  auto expected = [](auto value) {
    char out[64];
    return std::string(out, std::to_chars(out, out + sizeof out, value).ptr);
  };
  for (int pass = 0; pass < 2; ++pass)
    for (int n = 0; n <= 200000; n += 1 + pass) {
      const float seconds = static_cast<float>(n) / 100.0f;
      ASSERT_EQ(text(Cell::Of(seconds)), expected(seconds)) << n;
      ASSERT_EQ(text(Cell::Of(-seconds)), expected(-seconds)) << n;
      ASSERT_EQ(text(Cell::Of(std::int64_t{n})), expected(std::int64_t{n})) << n;
      ASSERT_EQ(text(Cell::Of(std::int64_t{-n})), expected(std::int64_t{-n})) << n;
    }
  for (std::int64_t whole : {std::int64_t{99999}, std::int64_t{100000}, INT64_MAX, INT64_MIN})
    EXPECT_EQ(text(Cell::Of(whole)), expected(whole));
  std::mt19937 random(12);
  for (int i = 0; i < 300000; ++i) {
    const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    // A pattern of NaN or infinity is no number: an empty cell.
    ASSERT_EQ(text(Cell::Of(value)), std::isfinite(value) ? expected(value) : "")
        << std::bit_cast<std::uint32_t>(value);
  }
}

// NaN and the infinities, of either precision, are empty cells: no table
// writes "nan" or "inf", which pandas and R read as a text (or, in a sheet,
// cannot read at all), and the texts for people show nothing either.
TEST(TableNumbers, ANumberThatIsNotFiniteIsAnEmptyCell) {
  const double kNotFinite[] = {NAN, -NAN, INFINITY, -INFINITY, std::numeric_limits<double>::signaling_NaN()};
  for (double value : kNotFinite) {
    SCOPED_TRACE(value);
    for (const Cell cell : {Cell::Of(value), Cell::Of(static_cast<float>(value))}) {
      EXPECT_EQ(cell.kind, Cell::Kind::Empty);
      const Cell row[] = {cell, Cell::Of(1.5)};
      EXPECT_EQ(TextTables::Line(row, TextFormat::Csv), ",1.5\r\n");
      EXPECT_EQ(TextTables::Line(row, TextFormat::Tsv), "\t1.5\n");
    }
    const tables::KeptCell kept(value);
    EXPECT_FALSE(kept.Number());
    EXPECT_EQ(kept.Text(), "");
  }
}

// Whole numbers of hundredths below 2^16, the floats next to them (which are
// none) and the powers of two with their lower neighbours, both signs, up to
// where that form ends.
TEST(TableNumbers, HundredthsAndTheFloatsBesideThemAreThoseOfToChars) {
  // Tests four floats for each value: itself, its negative, and its neighbours toward zero and
  // away from it. A neighbour of 12.34 is not the float for 12.34, so it must get its own longer
  // text and not be rounded to the hundredth.
  auto check = [](float value) {
    for (float v : {value, -value, std::nextafter(value, 0.0f), std::nextafter(value, 1e30f)}) {
      char out[tables::kNumberTextMax], expected[64];
      const std::string text(out, FormatNumber(Cell::Of(v), out));
      ASSERT_EQ(text, std::string(expected, std::to_chars(expected, expected + sizeof expected, v).ptr))
          << std::bit_cast<std::uint32_t>(v);
    }
  };
  // 37 shares no factor with 100, so any hundred steps in a row go through all the two-digit
  // endings, .00 to .99. The ASSERT in the lambda leaves only the lambda; the macro around the
  // call is what stops the test at the first failure.
  for (int n = 0; n <= 6553700; n += 37) ASSERT_NO_FATAL_FAILURE(check(static_cast<float>(n) / 100.0f));
  // 6553600 hundredths are 65536, which is 2^16. The last three values are thus the hundredth
  // before the limit, the limit and the hundredth after it.
  for (int n : {1, 5, 99, 6553599, 6553600, 6553601}) ASSERT_NO_FATAL_FAILURE(check(static_cast<float>(n) / 100.0f));
  // At a power of two the float below is half as far away as the one above, an uneven gap in which
  // a search for the shortest digits can go wrong.
  for (int e = -10; e <= 17; ++e) ASSERT_NO_FATAL_FAILURE(check(std::ldexp(1.0f, e)));
}

TEST(TableDates, IsoDatesWithTheCenturyPivot) {
  struct Case {
    const char* stored;
    int pivot;
    const char* iso;
  } cases[] = {{"06-15-87", 70, "1987-06-15"},
               {"01-02-05", 70, "2005-01-02"},
               {"01-02-70", 70, "1970-01-02"},
               {"12-31-69", 70, "2069-12-31"},
               {"06-15-87", 90, "2087-06-15"},
               {"01-02-05", 0, "1905-01-02"},
               {"02-29-00", 70, "2000-02-29"},
               {"02-29-00", 0, ""},
               {"02-29-88", 70, "1988-02-29"},
               {"13-01-87", 70, ""},
               {"04-31-87", 70, ""},
               {"00-10-87", 70, ""},
               {"12-34-34", 70, ""},
               {"--", 70, ""},
               {"6-15-87 ", 70, ""}};
  for (const Case& c : cases) EXPECT_EQ(IsoDate(c.stored, c.pivot), c.iso) << c.stored << " " << c.pivot;
}

// A TSV text with a quote is quoted as CSV quotes it, so that pandas and R
// read it back as it is (as it stands, a quote at its start made both read
// on across tabs and lines, and R dropped quotes anywhere in it).
TEST(TextTables, CsvAndTsvQuoteWhatNeedsItAndTsvBlanksTabsAndLineEnds) {
  struct Case {
    const char* text;
    const char* csv;
    const char* tsv;
  } cases[] = {
      {"plain", "plain", "plain"},
      {"a,b", "\"a,b\"", "a,b"},
      {"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
      {"\"A1", "\"\"\"A1\"", "\"\"\"A1\""},
      {"\"", "\"\"\"\"", "\"\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\"", "two  lines"},
      {"tab\there", "tab\there", "tab here"},
      {"\"x\"\ty\n", "\"\"\"x\"\"\ty\n\"", "\"\"\"x\"\" y \""},
      {"\xC3\xBC", "\xC3\xBC", "\xC3\xBC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Cell row[] = {Cell::Of(c.text), Cell::None(), Cell::Of(12.5f)};
    TextTables csv(TextFormat::Csv), tsv(TextFormat::Tsv);
    csv.WriteRow(TableId::Sequence, row);
    tsv.WriteRow(TableId::Sequence, row);
    EXPECT_EQ(csv.Text(TableId::Sequence), std::string(c.csv) + ",,12.5\r\n");
    EXPECT_EQ(tsv.Text(TableId::Sequence), std::string(c.tsv) + "\t\t12.5\n");
  }
  EXPECT_EQ(TextTables::Header(TableId::Sequence, TextFormat::Csv),
            "file,section,entry,subject,behaviour,behaviour_text\r\n");
  EXPECT_EQ(TextTables::Header(TableId::Transitions, TextFormat::Tsv),
            "file\tsection\tsubject\tfrom_behaviour\tfrom_text\tto_behaviour\tto_text\tcount\tprobability\texpected\t"
            "adjusted_residual\n");
}

// A grid gives the lines its rows give one by one, in both formats, while
// the fixed rows change from call to call: the same numbers, a zero that
// turns negative, and a text whose bytes change in place.
TEST(TextTables, AGridIsItsRowsWrittenOneByOne) {
  std::string note = "a,b", decimal = "60.5";
  auto grids = [&](tables::RowSink& sink) {
    const Cell leads[] = {Cell::Of("F.DAT"), Cell::Of(std::int64_t{1}), Cell::Of("say \"hi\""),
                          Cell::Of("R2"),    Cell::Of(std::int64_t{2}), Cell::Of("tab\there")};
    const Cell values[] = {Cell::Of(12.34f),   Cell::None(),   Cell::Of(0.5f), Cell::Of(std::int64_t{-3}),
                           Cell::Of(1.0f / 3), Cell::Of(25.3), Cell::Of(7.0f), Cell::Of("x")};
    std::vector<Cell> fixed = {Cell::Of(std::int64_t{1}), Cell::Of(0.0f),  Cell::HundredthsOf(3000),
                               Cell::Of(std::int64_t{2}), Cell::Of(30.0f), Cell::DecimalOf(decimal)};
    note = "a,b";
    decimal = "60.5";
    for (int call = 0; call < 7; ++call) {
      if (call == 2) fixed[1] = Cell::Of(-0.0f);
      if (call == 3) fixed[4] = Cell::Of(std::string_view(note));
      if (call == 4) note[1] = ';';
      if (call == 5) decimal[3] = '7';
      sink.WriteGrid(TableId::Intervals, tables::Grid{leads, 3, fixed, 3, values, 2});
    }
  };
  struct OneByOne : tables::RowSink {
    TextTables& tables;
    explicit OneByOne(TextTables& into) : tables(into) {}
    void WriteRow(TableId table, tables::Row cells) override { tables.WriteRow(table, cells); }
  };
  for (TextFormat format : {TextFormat::Csv, TextFormat::Tsv}) {
    TextTables grid(format), rows(format);
    OneByOne oneByOne(rows);
    grids(grid);
    grids(oneByOne);
    EXPECT_EQ(grid.Text(TableId::Intervals), rows.Text(TableId::Intervals));
    const std::string text(grid.Text(TableId::Intervals));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7 * 4);
    if (format == TextFormat::Csv) {
      EXPECT_EQ(text.substr(0, text.find('\n') + 1), "F.DAT,1,\"say \"\"hi\"\"\",1,0,30,12.34,\r\n");
      EXPECT_NE(text.find(",1,-0,30,"), std::string::npos);
      EXPECT_NE(text.find(",2,a;b,60.5,"), std::string::npos);
      EXPECT_NE(text.find(",2,a;b,60.7,"), std::string::npos);
    } else {
      EXPECT_EQ(text.substr(0, text.find('\n') + 1), "F.DAT\t1\t\"say \"\"hi\"\"\"\t1\t0\t30\t12.34\t\n");
      EXPECT_NE(text.find("\t1\t-0\t30\t"), std::string::npos);
      EXPECT_NE(text.find("\t2\ta;b\t60.5\t"), std::string::npos);
      EXPECT_NE(text.find("\t2\ta;b\t60.7\t"), std::string::npos);
    }
  }
}

TEST(PcText, DecodesLettersAndBoxDrawingAndKeepsTabsAndLineEnds) {
  EXPECT_EQ(PcTextToUtf8("R\x81HREN"), "R\xC3\xBCHREN");                            // ü
  EXPECT_EQ(PcTextToUtf8("\xC9\xCD\xBB"), "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97");  // ╔═╗
  EXPECT_EQ(PcTextToUtf8("a\tb\r\nc\x01"), "a\tb\r\nc\xE2\x98\xBA");                // ☺ for the control glyph
}

// The second export differs in two options and changes just three cells: with pivot 90 the year 87
// moves to 2087, and the hidden condition loses its number and text. The date as stored stays
// beside the ISO one in both.
TEST(TableBuilder, SessionsRowHoldsEveryHeaderFieldAndStudyText) {
  Export e(kSpec2, Record(kHeader40));
  EXPECT_EQ(e.Lines(TableId::Sessions),
            std::vector<std::string>{
                "B:\\RATS.DAT,1,RAT01,06-15-87,1987-06-15,09:30:00,25.3,GRAMS,SEX,2,UNKNOWN,3,DRUG B,ABC,30,60,30\r"});
  EXPECT_EQ(e.Lines(TableId::Intervals).size(), 1u * 2 * 30);
  EXPECT_EQ(e.Lines(TableId::Totals).size(), 1u * 2);
  EXPECT_TRUE(e.Lines(TableId::Sequence).empty());

  tables::TableOptions pivot;
  pivot.centuryPivot = 90;
  Export h(kSpec2, Record(kHeader40), pivot, true);
  EXPECT_EQ(h.Lines(TableId::Sessions)[0],
            "B:\\RATS.DAT,1,RAT01,06-15-87,2087-06-15,09:30:00,25.3,GRAMS,SEX,2,UNKNOWN,,XXXXX,ABC,30,60,30\r");
}

TEST(TableBuilder, IntervalsAndTotalsOfAHandMadeSession) {
  Export e(kSpec3, kShortRecord + Record(Header("RAT02", "001", "020"), 3, 3, 2));
  const std::string a =
      "B:\\RATS.DAT,1,RAT\xC3\xBC"
      "1,";
  EXPECT_EQ(e.Lines(TableId::Sessions)[0],
            a + "02-15-92,1992-02-15,10:15:00,10,GRAMS,SEX,1,FEMALE,2,SAY ,OBS,1,20,3\r");
  const std::vector<std::string> intervals = e.Lines(TableId::Intervals);
  ASSERT_EQ(intervals.size(), 2u * 3 * 3);
  EXPECT_EQ(intervals[0], a + "1,GROOMING,1,0,20,12.5\r");
  EXPECT_EQ(intervals[1], a + "1,GROOMING,2,20,40,12.34\r");
  EXPECT_EQ(intervals[2], a + "1,GROOMING,3,40,60,0\r");
  EXPECT_EQ(intervals[4], a + "2,\"EATING, SLOW\",2,20,40,7.66\r");
  EXPECT_EQ(intervals[8], a + "3,R\xC3\xBCHREN,3,40,60,0\r");
  EXPECT_EQ(intervals[9].substr(0, 20), "B:\\RATS.DAT,2,RAT02,");

  const std::vector<std::string> totals = e.Lines(TableId::Totals);
  ASSERT_EQ(totals.size(), 2u * 3);
  // 12.50 + 12.34 + 0 = 24.84 of 60 seconds, 3 times in 1 minute, 8.28 a
  // bout, in 2 of 3 intervals from the first; 7.50 + 7.66 + 20 = 35.16.
  // Behaviour 3 never occurred: no mean bout and no latency.
  EXPECT_EQ(totals[0], a + "1,GROOMING,3,24.84,0.414,3,8.28,2,0.666666666666667,0\r");
  EXPECT_EQ(totals[1], a + "2,\"EATING, SLOW\",2,35.16,0.586,2,17.58,3,1,0\r");
  EXPECT_EQ(totals[2], a + "3,R\xC3\xBCHREN,0,0,0,0,,0,0,\r");
}

// A session whose behaviours begin late: the latency is the start of the
// first interval with time. The wide table holds the session's columns and
// then each behaviour's measures, those of the totals table.
TEST(TableBuilder, LatencyAndTheWideRowOfASession) {
  // 60 s in intervals of 20: behaviour 1 in interval 3 only, behaviour 2 in
  // 2 and 3, behaviour 3 never; frequencies 1, 4, 0.
  const std::string late = kShortHeader + "\r\n1\r\n4\r\n0\r\n0\r\n0\r\n505\r\n0\r\n1\r\n999\r\n0\r\n0\r\n0\r\n";
  Export e(kSpec3, late);
  const std::string a =
      "B:\\RATS.DAT,1,RAT\xC3\xBC"
      "1,";
  const std::vector<std::string> totals = e.Lines(TableId::Totals);
  ASSERT_EQ(totals.size(), 3u);
  EXPECT_EQ(totals[0], a + "1,GROOMING,1,5.05,0.0841666666666667,1,5.05,1,0.333333333333333,40\r");
  EXPECT_EQ(totals[1], a + "2,\"EATING, SLOW\",4,10,0.166666666666667,4,2.5,2,0.666666666666667,20\r");
  EXPECT_EQ(totals[2], a + "3,R\xC3\xBCHREN,0,0,0,0,,0,0,\r");

  // The session's cells, then per behaviour total, frequency, share, rate,
  // bout, intervals present, their share and latency.
  const std::vector<std::string> wide = e.Lines(TableId::Wide);
  ASSERT_EQ(wide.size(), 1u);
  const std::string session = e.Lines(TableId::Sessions)[0];
  EXPECT_EQ(wide[0], session.substr(0, session.size() - 1) +
                         ",5.05,1,0.0841666666666667,1,5.05,1,0.333333333333333,40"
                         ",10,4,0.166666666666667,4,2.5,2,0.666666666666667,20"
                         ",0,0,0,0,,0,0,\r");
}

// Column names from behaviour texts: valid names in R and pandas, unique.
TEST(WideColumns, NamesAreIdentifiersMadeFromTheTextsAndNumberedWhenShared) {
  const std::vector<std::string> texts = {"GROOMING",
                                          "\"EATING, SLOW\"",
                                          "R\xC3\xBC"
                                          "HREN",
                                          "2ND REAR",
                                          "Grooming",
                                          "...",
                                          "grooming 2",
                                          "_x_"};
  const tables::WideColumns columns = tables::WideColumnsOf(texts);
  ASSERT_EQ(columns.size(), texts.size() * measures::kMeasureCount);
  std::vector<std::string> firsts;
  for (size_t b = 0; b < texts.size(); ++b) {
    const tables::WideColumn& first = columns[b * measures::kMeasureCount];
    EXPECT_EQ(first.behaviour, static_cast<int>(b + 1));
    EXPECT_EQ(first.behaviourText, texts[b]);
    EXPECT_EQ(first.measure, measures::Measure::Total);
    EXPECT_EQ(columns[b * measures::kMeasureCount + 7].measure, measures::Measure::Latency);
    firsts.push_back(first.name);
  }
  EXPECT_EQ(firsts,
            (std::vector<std::string>{"grooming_total_s", "eating_slow_total_s", "r_hren_total_s", "b2nd_rear_total_s",
                                      "grooming_3_total_s", "behaviour_6_total_s", "grooming_2_total_s", "x_total_s"}));
  EXPECT_EQ(columns[1].name, "grooming_frequency");
  EXPECT_EQ(columns[7].name, "grooming_latency_s");
  // Every name unique, of letters, digits and _, beginning with a letter.
  std::set<std::string> names;
  for (const tables::WideColumn& column : columns) {
    EXPECT_TRUE(names.insert(column.name).second) << column.name;
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(column.name[0]))) << column.name;
    EXPECT_EQ(column.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos) << column.name;
  }
}

TEST(TableBuilder, BinsSumTheirIntervalsAndTheLastBinEndsEarly) {
  tables::TableOptions options;
  options.binSeconds = 40;
  Export e(kSpec3, kShortRecord, options);
  const std::string a =
      "B:\\RATS.DAT,1,RAT\xC3\xBC"
      "1,";
  const std::vector<std::string> intervals = e.Lines(TableId::Intervals);
  ASSERT_EQ(intervals.size(), 3u * 2);
  EXPECT_EQ(intervals[0], a + "1,GROOMING,1,0,40,24.84\r");
  EXPECT_EQ(intervals[1], a + "1,GROOMING,2,40,60,0\r");
  EXPECT_EQ(intervals[2], a + "2,\"EATING, SLOW\",1,0,40,15.16\r");
  EXPECT_EQ(intervals[3], a + "2,\"EATING, SLOW\",2,40,60,20\r");
  Export unbinned(kSpec3, kShortRecord);
  EXPECT_EQ(e.tables.Text(TableId::Totals), unbinned.tables.Text(TableId::Totals));
  EXPECT_EQ(e.tables.Text(TableId::Sessions), unbinned.tables.Text(TableId::Sessions));

  for (double refused : {30.0, 10.0, 50.0}) {
    options.binSeconds = refused;
    try {
      Export bad(kSpec3, kShortRecord, options);
      ADD_FAILURE() << refused << " was taken";
    } catch (const tables::TableError& error) {
      EXPECT_NE(std::string(error.what()).find("of 20 seconds"), std::string::npos) << error.what();
    }
  }
}

TEST(TableBuilder, ATestOfNoLengthHasNoIntervalsAndNoShareOfIt) {
  Export e(kSpec3, Record(Header("RAT01", "000", "020"), 3, 0));
  EXPECT_TRUE(e.Lines(TableId::Intervals).empty());
  EXPECT_EQ(e.Lines(TableId::Totals), (std::vector<std::string>{"B:\\RATS.DAT,1,RAT01,1,GROOMING,1,0,,,0,0,,\r",
                                                                "B:\\RATS.DAT,1,RAT01,2,\"EATING, SLOW\",2,0,,,0,0,,\r",
                                                                "B:\\RATS.DAT,1,RAT01,3,R\xC3\xBCHREN,3,0,,,0,0,,\r"}));
}

TEST(TableBuilder, TheIntervalTheTestEndsInEndsWithTheTest) {
  // 60 seconds in intervals of 7: 8.57 intervals, recorded as 9.
  Export e(kSpec3, Record(Header("RAT01", "001", "007"), 3, 9));
  const std::vector<std::string> intervals = e.Lines(TableId::Intervals);
  ASSERT_EQ(intervals.size(), 27u);
  EXPECT_NE(intervals[7].find(",8,49,56,"), std::string::npos) << intervals[7];
  EXPECT_NE(intervals[8].find(",9,56,60,"), std::string::npos) << intervals[8];
}

// A double as the tables write one: the shortest text that reads back as it.
std::string Shortest(double value) {
  // 32 characters are enough: the longest shortest form of a double has 24.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

TEST(TableBuilder, SequenceAndTransitionsCountedByHand) {
  // Subject 1 shows behaviours 1 2 1 2 3, subject 2 shows 2 2 1, and one
  // entry names no behaviour of the study.
  const std::string sequence = "1 1\r\n2 2\r\n1 2\r\n1 1\r\n2 2\r\n1 2\r\n2 1\r\n1 3\r\n3 40\r\n";
  // The sequence lines come straight after the session's values in the same data text; the reader
  // tells where the section starts.
  Export e(kSpec3, kShortRecord + sequence);
  const std::vector<std::string> entries = e.Lines(TableId::Sequence);
  ASSERT_EQ(entries.size(), 9u);
  EXPECT_EQ(entries[0], "B:\\RATS.DAT,1,1,1,1,GROOMING\r");
  EXPECT_EQ(entries[1], "B:\\RATS.DAT,1,2,2,2,\"EATING, SLOW\"\r");
  EXPECT_EQ(entries[7], "B:\\RATS.DAT,1,8,1,3,R\xC3\xBCHREN\r");
  EXPECT_EQ(entries[8], "B:\\RATS.DAT,1,9,3,40,\r");
  // Subject 1's table: from 1 to 2 twice, from 2 to 1 and to 3 once (rows
  // of 2 and 2, columns of 1, 2 and 1, N = 4): 1 to 2 expects 2 x 2 / 4 = 1,
  // its residual (2 - 1) / sqrt(1 x 1/2 x 1/2) = 2; the others expect 1/2,
  // (1 - 1/2) / sqrt(1/2 x 1/2 x 3/4) = 2 / sqrt(3). Subject 2 leaves one
  // behaviour only: each step expects 1, and no residual can be had.
  const std::string z = Shortest(2 / std::sqrt(3.0));
  // Steps are counted within a subject, so the interleaved entries of subjects 1 and 2 form no
  // step with each other. Probability is the count over the steps leaving the same behaviour: 2 /
  // 2 = 1 from behaviour 1, 1 / 2 from behaviour 2. Pairs that did not occur have no row, and
  // subject 3, with one entry, has no step.
  EXPECT_EQ(e.Lines(TableId::Transitions),
            (std::vector<std::string>{
                "B:\\RATS.DAT,1,1,1,GROOMING,2,\"EATING, SLOW\",2,1,1,2\r",
                "B:\\RATS.DAT,1,1,2,\"EATING, SLOW\",1,GROOMING,1,0.5,0.5," + z + "\r",
                "B:\\RATS.DAT,1,1,2,\"EATING, SLOW\",3,R\xC3\xBCHREN,1,0.5,0.5," + z + "\r",
                "B:\\RATS.DAT,1,2,2,\"EATING, SLOW\",1,GROOMING,1,0.5,1,\r",
                "B:\\RATS.DAT,1,2,2,\"EATING, SLOW\",2,\"EATING, SLOW\",1,0.5,1,\r",
            }));
}

// --lag 2: steps between a subject's entries two apart. Subject 1 shows
// 1 2 1 2 3 (1 to 1, 2 to 2, 1 to 3), subject 2 shows 2 2 1 (2 to 1).
TEST(TableBuilder, TransitionsOfALagCountStepsThatManyEntriesApart) {
  const std::string sequence = "1 1\r\n2 2\r\n1 2\r\n1 1\r\n2 2\r\n1 2\r\n2 1\r\n1 3\r\n";
  tables::TableOptions options;
  options.lag = 2;
  Export e(kSpec3, kShortRecord + sequence, options);
  std::vector<std::string> steps;
  for (const std::string& line : e.Lines(TableId::Transitions)) {
    // CSV cells; a quoted one may hold a comma ("EATING, SLOW").
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (char c : line) {
      if (c == '"')
        quoted = !quoted;
      else if (c == ',' && !quoted)
        cells.emplace_back();
      else
        cells.back() += c;
    }
    steps.push_back(cells[2] + ":" + cells[3] + ">" + cells[5] + " " + cells[7]);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"1:1>1 1", "1:1>3 1", "1:2>2 1", "2:2>1 1"}));
}

// The transitions of both subjects summed: 1 to 2 twice, 2 to 1 twice, 2 to
// 2 and 2 to 3 once (rows of 2 and 4, columns of 2, 3 and 1, N = 6). 1 to 2
// expects 2 x 3 / 6 = 1, its residual (2 - 1) / sqrt(1 x 4/6 x 3/6) = sqrt(3).
TEST(TableBuilder, PooledTransitionsSumEverySubjectsSteps) {
  const std::string sequence = "1 1\r\n2 2\r\n1 2\r\n1 1\r\n2 2\r\n1 2\r\n2 1\r\n1 3\r\n";
  TextTables pooled(TextFormat::Csv);
  {
    // The builder's ordinary tables go to this inner object and are thrown away. The pooled counts
    // have to be written while the builder still exists, so the outer table receives them before
    // the block ends.
    TextTables tables(TextFormat::Csv);
    const StudyParameters study = StudyOf(kSpec3);
    tables::TableBuilder builder(study, {}, tables);
    Feed(builder, study, "B:\\RATS.DAT", kShortRecord + sequence);
    tables::WritePooledTransitions(builder.Pooled(), builder.Descriptions(), pooled);
  }
  std::vector<std::string> rows;
  std::istringstream text{std::string(pooled.Text(TableId::PooledTransitions))};
  for (std::string line; std::getline(text, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 4u);
  const std::string first = "1,GROOMING,2,\"EATING, SLOW\",2,1,1,";
  ASSERT_EQ(rows[0].substr(0, first.size()), first);
  // The residual is compared as a number because its last digit depends on the order of the
  // floating-point steps. stod stops at the \r that getline left on the row.
  EXPECT_NEAR(std::stod(rows[0].substr(first.size())), std::sqrt(3.0), 1e-12) << rows[0];
  EXPECT_EQ(rows[1].substr(0, rows[1].find(",0.5,") + 5), "2,\"EATING, SLOW\",1,GROOMING,2,0.5,");
  EXPECT_NE(rows[2].find(",1,0.25,"), std::string::npos) << rows[2];
  EXPECT_NE(rows[3].find(",1,0.25,"), std::string::npos) << rows[3];
}

TEST(TableOutput, HeaderRowsThenTheRowsOfEachFileAddedInTurn) {
  std::array<std::string, tables::kTableCount> written;
  std::array<tables::ByteWriter, tables::kTableCount> writers;
  for (size_t t = 0; t < writers.size(); ++t)
    writers[t] = [&written, t](std::string_view bytes) { written[t] += bytes; };
  auto output = tables::TextOutput(TextFormat::Tsv, writers);
  const StudyParameters study = StudyOf(kSpec3);
  tables::FileRows rows(tables::ExportFormat::Tsv);
  tables::TableBuilder builder(study, {}, rows);
  for (const char* name : {"ONE.DAT", "TWO.DAT"}) {
    rows.Clear();
    Feed(builder, study, name, kShortRecord);
    EXPECT_EQ(rows.Rows(TableId::Intervals), 9);
    output->Add(rows);
  }
  output->Finish({});
  const std::string& sessions = written[static_cast<size_t>(tables::TableIndex(TableId::Sessions))];
  EXPECT_EQ(sessions.substr(0, sessions.find('\n') + 1), TextTables::Header(TableId::Sessions, TextFormat::Tsv));
  EXPECT_NE(sessions.find("\nONE.DAT\t1\t"), std::string::npos);
  EXPECT_LT(sessions.find("\nONE.DAT\t"), sessions.find("\nTWO.DAT\t"));
  const std::string& sequence = written[static_cast<size_t>(tables::TableIndex(TableId::Sequence))];
  EXPECT_EQ(sequence, TextTables::Header(TableId::Sequence, TextFormat::Tsv));
}

TEST(FileRows, LongTablesWaitInSpillsAndComeBackInOrder) {
  struct MemorySpill : tables::Spill {
    std::string& kept;
    explicit MemorySpill(std::string& into) : kept(into) {}
    void Append(std::string_view bytes) override { kept += bytes; }
    void WriteTo(const tables::ByteWriter& writer) override { writer(kept); }
  };
  std::vector<std::unique_ptr<std::string>> spilled;
  tables::FileRows spilling(tables::ExportFormat::Csv, [&](TableId) {
    spilled.push_back(std::make_unique<std::string>());
    return std::make_unique<MemorySpill>(*spilled.back());
  });
  tables::FileRows plain(tables::ExportFormat::Csv);
  for (std::int64_t n = 0; n < 250000; ++n) {
    const Cell row[] = {Cell::Of("ROW"), Cell::Of(n), Cell::Of(static_cast<float>(n) / 7)};
    spilling.WriteRow(TableId::Intervals, row);
    plain.WriteRow(TableId::Intervals, row);
    if (n % 1000 == 0) spilling.WriteRow(TableId::Sessions, row), plain.WriteRow(TableId::Sessions, row);
  }
  ASSERT_EQ(spilled.size(), 1u);  // only the long table spilled
  EXPECT_GE(spilled[0]->size(), tables::FileRows::kSpillBytes);
  for (TableId table : {TableId::Intervals, TableId::Sessions}) {
    std::string a, b;
    spilling.WriteLines(table, [&](std::string_view bytes) { a += bytes; });
    plain.WriteLines(table, [&](std::string_view bytes) { b += bytes; });
    EXPECT_EQ(a, b);
  }
}

}  // namespace
}  // namespace vigilon::testing
