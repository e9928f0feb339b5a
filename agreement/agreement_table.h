#pragma once
// The tables of an agreement: `agreement`, one row per behaviour and
// statistic (and one for the behaviour sequence), every column of one kind,
// so that R's read.csv and pandas give numeric columns with NA where a
// statistic has no such value; and `unpaired`, the sessions left out. As
// CSV (RFC 4180, CR LF) or TSV (tabs and line ends in a text become
// blanks), as a workbook, or as text for people.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "agreement/observers.h"

namespace vigilon::agreement {

// A cell: nothing, a whole number, a real, a UTF-8 text.
using Field = std::variant<std::monostate, std::int64_t, double, std::string>;
using FieldRow = std::vector<Field>;

struct Table {
  std::string name;  // the file name without extension, the sheet name
  std::vector<std::string> columns;
  std::vector<FieldRow> rows;
};

// One behaviour's name for the tables (UTF-8), by its number 1..B.
using BehaviourNames = std::vector<std::string>;  // [0] unused

// The `agreement` table of these results.
Table AgreementTable(const AgreementResults& results, const BehaviourNames& names);

// The `unpaired` table, empty; UnpairedRow adds to it.
Table UnpairedTable();
// A session left out: its file and place, subject, date and time (UTF-8),
// interval count, and why.
FieldRow UnpairedRow(const std::string& file, const SessionId& session, int intervals, const std::string& reason);

enum class TextForm { Csv, Tsv };
// The table's header and rows.
std::string TableText(const Table& table, TextForm form);

// A workbook of the tables, a sheet each, and a sheet `about`, written to
// `path`: numbers as numbers, the header row bold and frozen. Gives the
// library's reason when it cannot be written, else empty.
std::string WriteWorkbook(const std::string& path, const std::vector<const Table*>& tables,
                          const std::vector<std::pair<std::string, std::string>>& about);

// The results for people: a line on the pairing, then a line per behaviour
// and statistic, values to 4 decimals, and what is not computable and why.
// The heading's names and the behaviours' texts are shown escaped
// (ShownText), so that none can forge a line or reach the terminal.
std::string PeopleText(const std::string& heading, const Table& agreement);

}  // namespace vigilon::agreement
