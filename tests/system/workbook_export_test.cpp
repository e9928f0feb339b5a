// The workbook of an export by the real binary: its sheets read back from
// the zip container (numbers as numbers, dates as dates, texts as texts),
// a file whose rows cannot wait in the temporary folder or that holds more
// rows than the memory limit, and names and texts as readers open them.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/tables/table_builder.h"
#include "tests/binary_run.h"
#include "tests/command_run.h"
#include "tests/study_files.h"

namespace vigilon::testing {
namespace {

using tables::TableId;

// ---- The zip container, read with zlib's raw inflate. zlib is found at run
// time: libxlsxwriter needs it, so it is there wherever the program runs.

std::uint32_t Le(std::string_view bytes, size_t at, int size) {
  if (at + static_cast<size_t>(size) > bytes.size()) throw std::runtime_error("zip: truncated");
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

std::string Inflate(std::string_view data, size_t size) {
  static void* const zlib = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
  if (zlib == nullptr) throw std::runtime_error("zip: no libz.so.1");
  const auto init = reinterpret_cast<decltype(&inflateInit2_)>(dlsym(zlib, "inflateInit2_"));
  const auto step = reinterpret_cast<decltype(&inflate)>(dlsym(zlib, "inflate"));
  const auto end = reinterpret_cast<decltype(&inflateEnd)>(dlsym(zlib, "inflateEnd"));
  std::string out(size, '\0');
  z_stream stream{};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(size);
  if (init(&stream, -MAX_WBITS, ZLIB_VERSION, sizeof stream) != Z_OK) throw std::runtime_error("zip: inflateInit");
  const int result = step(&stream, Z_FINISH);
  end(&stream);
  if (result != Z_STREAM_END || stream.total_out != size) throw std::runtime_error("zip: bad deflate data");
  return out;
}

// Every entry of a zip archive by its name.
std::map<std::string, std::string> Unzip(std::string_view zip) {
  const size_t eocd = zip.rfind(std::string_view("PK\x05\x06", 4));
  if (eocd == std::string_view::npos) throw std::runtime_error("zip: no end of central directory");
  const std::uint32_t entries = Le(zip, eocd + 10, 2);
  size_t at = Le(zip, eocd + 16, 4);
  std::map<std::string, std::string> files;
  for (std::uint32_t n = 0; n < entries; ++n) {
    if (Le(zip, at, 4) != 0x02014b50) throw std::runtime_error("zip: bad central header");
    const std::uint32_t method = Le(zip, at + 10, 2), packed = Le(zip, at + 20, 4), size = Le(zip, at + 24, 4);
    const std::uint32_t nameLength = Le(zip, at + 28, 2);
    const size_t local = Le(zip, at + 42, 4);
    const std::string name(zip.substr(at + 46, nameLength));
    at += 46 + nameLength + Le(zip, at + 30, 2) + Le(zip, at + 32, 2);
    const size_t data = local + 30 + Le(zip, local + 26, 2) + Le(zip, local + 28, 2);
    const std::string_view bytes = zip.substr(data, packed);
    if (method == 0)
      files[name] = std::string(bytes);
    else if (method == 8)
      files[name] = Inflate(bytes, size);
    else
      throw std::runtime_error("zip: method " + std::to_string(method));
  }
  return files;
}

// ---- The sheet XML, as libxlsxwriter writes it.

// The value of `name="..."` inside a tag, or nullopt.
std::optional<std::string> Attribute(std::string_view tag, std::string_view name) {
  const std::string key = " " + std::string(name) + "=\"";
  const size_t at = tag.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t from = at + key.size();
  return std::string(tag.substr(from, tag.find('"', from) - from));
}

std::string Unescape(std::string_view text) {
  static const std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool done = false;
    for (const auto& [entity, c] : kEntities)
      if (text.substr(i, entity.size()) == entity) {
        out += c;
        i += entity.size();
        done = true;
        break;
      }
    if (!done) out += text[i++];
  }
  return out;
}

// Between `open` (a tag's start) and `close` after `from`.
std::string_view Inside(std::string_view xml, size_t from, std::string_view open, std::string_view close) {
  const size_t start = xml.find(open, from);
  const size_t body = xml.find('>', start) + 1;
  return xml.substr(body, xml.find(close, body) - body);
}

struct XmlCell {
  std::string type;   // the t attribute: "inlineStr" for a text, empty for a number
  std::string style;  // the s attribute
  std::string value;  // the number's text, or the text itself
};
// The rows of a sheet, from its first; each row's cells by column letters.
using SheetRows = std::vector<std::map<std::string, XmlCell>>;

SheetRows ReadSheet(std::string_view xml) {
  SheetRows rows;
  for (size_t row = xml.find("<row "); row != std::string_view::npos; row = xml.find("<row ", row + 1)) {
    const size_t rowEnd = xml.find("</row>", row);
    auto& cells = rows.emplace_back();
    for (size_t c = xml.find("<c ", row); c < rowEnd; c = xml.find("<c ", c + 1)) {
      const std::string_view tag = xml.substr(c, xml.find('>', c) - c);
      XmlCell cell;
      cell.type = Attribute(tag, "t").value_or("");
      cell.style = Attribute(tag, "s").value_or("");
      if (!tag.ends_with("/")) {
        cell.value = Unescape(cell.type == "inlineStr" ? Inside(xml, c, "<t", "</t>") : Inside(xml, c, "<v", "</v>"));
      }
      std::string reference = Attribute(tag, "r").value_or("");
      cells[reference.substr(0, reference.find_first_of("0123456789"))] = cell;
    }
  }
  return rows;
}

struct Workbook {
  std::map<std::string, std::string> files;
  std::string dateStyle;  // the style index of cells formatted yyyy-mm-dd

  explicit Workbook(std::string_view zip) : files(Unzip(zip)) {
    const std::string& styles = files.at("xl/styles.xml");
    const size_t format = styles.find("formatCode=\"yyyy-mm-dd\"");
    if (format == std::string::npos) return;
    const size_t numFmt = styles.rfind("<numFmt ", format);
    const std::string id = Attribute(std::string_view(styles).substr(numFmt, 80), "numFmtId").value_or("?");
    const std::string_view xfs = Inside(styles, 0, "<cellXfs", "</cellXfs>");
    int index = 0;
    for (size_t xf = xfs.find("<xf "); xf != std::string_view::npos; xf = xfs.find("<xf ", xf + 1), ++index)
      if (Attribute(xfs.substr(xf, xfs.find('>', xf) - xf), "numFmtId") == id) dateStyle = std::to_string(index);
  }

  // The sheet of that name, through the workbook's relationships.
  SheetRows Sheet(const std::string& name) const {
    const std::string& book = files.at("xl/workbook.xml");
    const size_t sheet = book.find("<sheet name=\"" + name + "\"");
    if (sheet == std::string::npos) return {};
    const std::string id =
        Attribute(std::string_view(book).substr(sheet, book.find('>', sheet) - sheet), "r:id").value();
    const std::string& rels = files.at("xl/_rels/workbook.xml.rels");
    const size_t rel = rels.find("Id=\"" + id + "\"");
    const std::string target =
        Attribute(std::string_view(rels).substr(rel - 1, rels.find('>', rel) - rel + 1), "Target").value();
    return ReadSheet(files.at("xl/" + target));
  }
};

enum class Kind { Number, Text, Date };

// What each column holds: texts and the one date; every other column holds
// numbers (the subject too where it is the number of the sequence section).
Kind KindOf(TableId table, std::string_view column) {
  static const std::string_view kTexts[] = {
      "file",           "date",     "time",           "weight_unit", "menu_heading", "menu_selection_text",
      "condition_text", "observer", "behaviour_text", "from_text",   "to_text",      "column",
      "measure"};
  if (column == "date_iso") return Kind::Date;
  if (column == "subject")
    return table == TableId::Sequence || table == TableId::Transitions ? Kind::Number : Kind::Text;
  return std::find(std::begin(kTexts), std::end(kTexts), column) != std::end(kTexts) ? Kind::Text : Kind::Number;
}

std::string FixtureFile(const std::string& name) {
  return ReadFileBytes(std::string(VIGILON_SOURCE_DIR) + "/tests/export_fixture/" + name);
}

TEST(WorkbookSheets, EveryColumnHoldsNumbersDatesOrTextsAsItsTableSays) {
  const CommandResult run = RunCommand(
      "export --spec SPEC.DOC -o all.xlsx A.DAT B.DAT",
      {.files = {
           {"SPEC.DOC", FixtureFile("SPEC.DOC")}, {"A.DAT", FixtureFile("A.DAT")}, {"B.DAT", FixtureFile("B.DAT")}}});
  ASSERT_EQ(run.status, 0) << run.err;
  const Workbook book(run.files.at("all.xlsx"));
  ASSERT_FALSE(book.dateStyle.empty()) << "no cell format yyyy-mm-dd";

  // Two sessions of three behaviours and three intervals in A.DAT, one in B.DAT.
  const std::map<TableId, size_t> kRows = {{TableId::Sessions, 3},
                                           {TableId::Intervals, 27},
                                           {TableId::Totals, 9},
                                           {TableId::Sequence, 8},
                                           {TableId::Transitions, 5},
                                           {TableId::Wide, 3},
                                           {TableId::Columns, 3 * measures::kMeasureCount}};
  // The wide table's columns: the session's, then each behaviour's measures.
  std::vector<std::string> wideNames;
  for (std::string_view name : tables::TableColumns(TableId::Wide)) wideNames.emplace_back(name);
  for (const char* behaviour : {"grooming", "eating_slow", "r_hren"})
    for (measures::Measure measure : measures::kAllMeasures)
      wideNames.push_back(std::string(behaviour) + "_" + std::string(measures::MeasureName(measure)));
  for (TableId table : tables::kAllTables) {
    if (table == TableId::PooledTransitions) continue;  // not asked for
    const std::string name(tables::TableName(table));
    SCOPED_TRACE(name);
    const SheetRows rows = book.Sheet(name);
    ASSERT_EQ(rows.size(), kRows.at(table) + 1);
    std::vector<std::string> columns(tables::TableColumns(table).begin(), tables::TableColumns(table).end());
    if (table == TableId::Wide) columns = wideNames;
    ASSERT_EQ(rows[0].size(), columns.size());
    std::map<std::string, std::string> nameOf;  // column letters to the header's text
    for (const auto& [letters, cell] : rows[0]) {
      EXPECT_EQ(cell.type, "inlineStr") << letters;
      nameOf[letters] = cell.value;
    }
    // Column letters: A to Z, then AA, AB, ...
    auto lettersOf = [](size_t c) {
      std::string text;
      for (size_t n = c + 1; n > 0; n = (n - 1) / 26) text.insert(text.begin(), static_cast<char>('A' + (n - 1) % 26));
      return text;
    };
    for (size_t c = 0; c < columns.size(); ++c) EXPECT_EQ(nameOf[lettersOf(c)], columns[c]);

    std::map<std::string, int> filled;  // cells of each column that hold a value
    for (size_t r = 1; r < rows.size(); ++r)
      for (const auto& [letters, cell] : rows[r]) {
        const std::string& column = nameOf[letters];
        SCOPED_TRACE(column + " row " + std::to_string(r + 1));
        ASSERT_FALSE(column.empty()) << "a cell beyond the header's columns: " << letters;
        switch (KindOf(table, column)) {
          case Kind::Text:
            EXPECT_EQ(cell.type, "inlineStr");
            break;
          case Kind::Date:
            EXPECT_EQ(cell.style, book.dateStyle);
            [[fallthrough]];
          case Kind::Number: {
            EXPECT_EQ(cell.type, "");
            char* end = nullptr;
            std::strtod(cell.value.c_str(), &end);
            EXPECT_TRUE(!cell.value.empty() && *end == '\0') << "not a number: " << cell.value;
          }
        }
        if (KindOf(table, column) != Kind::Date) {
          EXPECT_NE(cell.style, book.dateStyle);
        }
        ++filled[column];
      }
    for (std::string_view column : columns) EXPECT_GT(filled[std::string(column)], 0) << column << " is empty";
  }

  // A few values: a date's serial day, an invalid date left empty, a weight,
  // seconds, texts decoded from the PC set.
  struct Value {
    std::string sheet, column;
    size_t row;
    std::optional<std::string> value;  // nullopt: no cell
  };
  const Value kValues[] = {
      {"sessions", "E", 2, "31943"},  // 1987-06-15
      {"sessions", "E", 3, "36525"},  // 1999-12-31
      {"sessions", "E", 4, std::nullopt},
      {"sessions", "D", 4, "02-30-88"},
      {"sessions", "C", 2, "R\u00fcT01"},
      {"sessions", "G", 2, "25.3"},
      {"intervals", "I", 2, "12.5"},
      {"totals", "G", 2, "24.84"},
      {"totals", "H", 2, "0.414"},
      {"totals", "E", 4, "R\u00fcHREN \"\u2554\u2550\u2557\""},
      {"sequence", "C", 2, "1"},
      {"columns", "A", 2, "grooming_total_s"},
      {"wide", "R", 2, "24.84"},
      // After the program, its version, the date and two data and spec files,
      // each with its warnings (B.DAT has three: its date is no date).
      {"about", "A", 7, "warnings"},
      {"about", "B", 7, "A.DAT: 1 warning"},
      {"about", "B", 12, "B.DAT: record 1, header, byte 0: the date \"023088\" is not a calendar date (MMDDYY)"},
      {"about", "A", 15, "wide_column"},
      {"about", "B", 15, "grooming_total_s: total_s of behaviour 1 (GROOMING)"},
  };
  for (const Value& v : kValues) {
    const SheetRows rows = book.Sheet(v.sheet);
    ASSERT_LT(v.row - 1, rows.size());
    const auto& cells = rows[v.row - 1];
    const auto cell = cells.find(v.column);
    SCOPED_TRACE(v.sheet + " " + v.column + std::to_string(v.row));
    if (!v.value) {
      EXPECT_EQ(cell, cells.end());
    } else {
      ASSERT_NE(cell, cells.end());
      EXPECT_EQ(cell->second.value, *v.value);
    }
  }
}

// A file too large for the temporary folder fails by itself, naming the
// folder; the other file's rows are the workbook's, and nothing is left in
// the folder.
TEST(WorkbookSheets, AFileWhoseRowsCannotWaitFailsAndTheOthersAreExported) {
  SmallDisk disk(512 << 10);
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs";
  std::string big;
  for (int i = 0; i < 250; ++i) big += Record(Header("BIG" + std::to_string(100 + i)), 2, 30, i % 7 + 1);
  const CommandResult run =
      RunCommand("export --spec SPEC.DOC -o all.xlsx BIG.DAT SMALL.DAT",
                 {.files = {{"SPEC.DOC", kSpec2}, {"BIG.DAT", big}, {"SMALL.DAT", Record(Header("SMALL"))}},
                  .before = "export TMPDIR='" + disk.Path() + "'"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("BIG.DAT: record "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(": its tables cannot wait in " + disk.Path() +
                         " until it has been read whole: No space left on device"),
            std::string::npos)
      << run.err;
  ASSERT_TRUE(run.files.count("all.xlsx")) << run.err;
  const SheetRows sessions = Workbook(run.files.at("all.xlsx")).Sheet("sessions");
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[1].at("A").value, "SMALL.DAT");
  EXPECT_TRUE(std::filesystem::is_empty(disk.Path()));
}

TEST(WorkbookSheets, ALineBreakInATextIsALineFeedAlone) {
  // A condition text quoted over two lines in the spec file.
  const std::string spec =
      "2\r\nGROOMING\r\nREARING\r\n30\r\n60\r\n3\r\n3\r\nSALINE\r\n\"DRUG\r\nA\"\r\nDRUG B\r\n"
      "GRAMS\r\nSEX\r\nMALE\r\nFEMALE\r\nUNKNOWN\r\n";
  const CommandResult run =
      RunCommand("export -o all.xlsx D.DAT",
                 {.files = {{"SPEC.DOC", spec}, {"D.DAT", Record(Header("RAT01", "030", "060", '2'))}}});
  ASSERT_EQ(run.status, 0) << run.err;
  const Workbook book(run.files.at("all.xlsx"));
  const SheetRows sessions = book.Sheet("sessions");
  ASSERT_EQ(sessions.size(), 2u);
  std::string text;
  for (const auto& [letters, cell] : sessions[1])
    if (sessions[0].at(letters).value == "condition_text") text = cell.value;
  EXPECT_EQ(text, "DRUG\nA");
}

// A file name that is not UTF-8 (Latin-1, from an old archive) cannot go
// into a workbook as it stands: it is written as the messages show it, and
// the workbook stays one that readers open (pandas, through openpyxl).
TEST(WorkbookSheets, ANameThatIsNotUtf8IsWrittenAsTheMessagesShowIt) {
  const std::string name = "lat\xe9.dat";
  CommandSetup setup{.files = {{"SPEC.DOC", kSpec2}, {name, Record(Header("RAT01"))}}};
  setup.before = "'" VIGILON_BINARY
                 "' export -q -o all.xlsx lat*.dat && /usr/bin/python3 -c \"import pandas as p; "
                 "print(p.read_excel('all.xlsx', 'sessions')['file'][0]); "
                 "print(p.read_excel('all.xlsx', 'about')['value'][3])\" > READ.TXT";
  const CommandResult run = RunCommand("--version", setup);
  EXPECT_EQ(run.files.at("READ.TXT"), "lat\\xe9.dat\nlat\\xe9.dat\n");
}

// Memory that the data file's rows do not need: under a data limit of
// 48 MB, a file whose recorded rows come to some 40 MB fails only by its own
// fault (it ends inside its last record), and the other file is exported.
TEST(WorkbookSheets, AFileOfMoreRowsThanTheMemoryLimitIsRecordedWithinIt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory counts against the limit";
#endif
  std::string big;
  for (int i = 0; i < 7000; ++i) big += Record(Header("B" + std::to_string(10000 + i)), 2, 30, i % 7 + 1);
  big += Header("LAST") + "\r\n1\r\n2\r\n";
  const CommandResult run =
      RunCommand("export --jobs 1 --spec SPEC.DOC -o all.xlsx BIG.DAT SMALL.DAT",
                 {.files = {{"SPEC.DOC", kSpec2}, {"BIG.DAT", big}, {"SMALL.DAT", Record(Header("SMALL"))}},
                  .before = "ulimit -d 49152"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("BIG.DAT: record 7001"), std::string::npos) << run.err;
  ASSERT_TRUE(run.files.count("all.xlsx")) << run.err;
  const SheetRows sessions = Workbook(run.files.at("all.xlsx")).Sheet("sessions");
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[1].at("A").value, "SMALL.DAT");
}

}  // namespace
}  // namespace vigilon::testing
