#include "tables/text_tables.h"

#include <vector>

namespace vigilon::tables {

namespace {

void AppendText(std::string& out, std::string_view text, TextFormat format) {
  if (format == TextFormat::Tsv) {
    if (text.find_first_of("\t\r\n") == std::string_view::npos) {
      out += text;
      return;
    }
    for (char c : text) out += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
    return;
  }
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendLine(std::string& out, Row cells, TextFormat format) {
  const char separator = format == TextFormat::Csv ? ',' : '\t';
  bool first = true;
  for (const Cell& cell : cells) {
    if (!first) out += separator;
    first = false;
    if (cell.IsNumber()) {
      char number[kNumberTextMax];
      out.append(number, FormatNumber(cell, number));
    } else if (cell.kind != Cell::Kind::Empty) {
      AppendText(out, cell.text, format);
    }
  }
  out += format == TextFormat::Csv ? "\r\n" : "\n";
}

}  // namespace

std::string_view Extension(TextFormat format) { return format == TextFormat::Csv ? "csv" : "tsv"; }

void TextTables::WriteRow(TableId table, Row cells) { AppendLine(Text(table), cells, format_); }

void TextTables::Clear() {
  for (std::string& text : texts_) text.clear();
}

std::string TextTables::Header(TableId table, TextFormat format) {
  std::vector<Cell> names;
  for (std::string_view name : TableColumns(table)) names.push_back(Cell::Of(name));
  std::string line;
  AppendLine(line, names, format);
  return line;
}

}  // namespace vigilon::tables
