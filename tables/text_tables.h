#pragma once
// Rows as CSV (RFC 4180: comma, CR LF, fields quoted only when they hold a
// comma, a quote or a line end, quotes doubled) or TSV (tab, LF, tabs and
// line ends inside a text replaced by a blank), one text per table.

#include <array>
#include <string>

#include "tables/schema.h"

namespace vigilon::tables {

enum class TextFormat { Csv, Tsv };

// The file name extension of a format, without the dot.
std::string_view Extension(TextFormat format);

class TextTables : public RowSink {
 public:
  explicit TextTables(TextFormat format) : format_(format) {}

  void WriteRow(TableId table, Row cells) override;

  // The lines written so far for a table.
  std::string& Text(TableId table) { return texts_[static_cast<size_t>(TableIndex(table))]; }
  void Clear();

  // The header line of a table: its column names.
  static std::string Header(TableId table, TextFormat format);

 private:
  TextFormat format_;
  std::array<std::string, kTableCount> texts_;
};

}  // namespace vigilon::tables
