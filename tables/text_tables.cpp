#include "tables/text_tables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vigilon::tables {

namespace {

// The bytes that make a CSV field quoted, and those TSV turns into a blank.
constexpr auto kCsvSpecial = [] {
  std::array<bool, 256> special{};
  for (unsigned char c : std::string_view(",\"\r\n")) special[c] = true;
  return special;
}();
constexpr auto kTsvSpecial = [] {
  std::array<bool, 256> special{};
  for (unsigned char c : std::string_view("\t\r\n")) special[c] = true;
  return special;
}();

// A text at `to` (room for twice its length and two quotes), in one pass:
// copied as it is until a byte shows that it needs quoting (CSV) or blanks
// (TSV).
char* PutText(char* to, std::string_view text, TextFormat format) {
  if (format == TextFormat::Tsv) {
    for (char c : text) *to++ = kTsvSpecial[static_cast<unsigned char>(c)] ? ' ' : c;
    return to;
  }
  char* start = to;
  for (char c : text) {
    if (kCsvSpecial[static_cast<unsigned char>(c)]) [[unlikely]] {
      to = start;
      *to++ = '"';
      for (char d : text) {
        if (d == '"') *to++ = '"';
        *to++ = d;
      }
      *to++ = '"';
      return to;
    }
    *to++ = c;
  }
  return to;
}

// A line at `to`, which has room for LineRoom.
char* PutLine(char* to, Row cells, TextFormat format) {
  const char separator = format == TextFormat::Csv ? ',' : '\t';
  bool first = true;
  for (const Cell& cell : cells) {
    if (!first) *to++ = separator;
    first = false;
    if (cell.IsNumber()) {
      to += FormatNumber(cell, to);
    } else if (cell.kind != Cell::Kind::Empty) {
      to = PutText(to, cell.text, format);
    }
  }
  if (format == TextFormat::Csv) *to++ = '\r';
  *to++ = '\n';
  return to;
}

// Room enough for a line: a text may double and gain two quotes, a number
// takes at most kNumberTextMax (a number cell's text is empty), each cell a
// separator, and the line end.
size_t LineRoom(Row cells) {
  size_t room = 2 + cells.size() * (kNumberTextMax + 3);
  for (const Cell& cell : cells) room += 2 * cell.text.size();
  return room;
}

// A line, or with `lead` the cells that begin one and the separator after
// them, written in place.
void AppendLine(LineText& out, Row cells, TextFormat format, bool lead = false) {
  char* start = out.Room(LineRoom(cells));
  char* end = PutLine(start, cells, format);
  if (lead) end -= format == TextFormat::Csv ? 2 : 1, *end++ = format == TextFormat::Csv ? ',' : '\t';
  out.Took(static_cast<size_t>(end - start));
}

}  // namespace

std::string_view Extension(TextFormat format) { return format == TextFormat::Csv ? "csv" : "tsv"; }

void LineText::Grow(size_t size) {
  const size_t capacity = std::max(2 * capacity_, size_ + std::max(size, size_t{4096}));
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

void TextTables::WriteRow(TableId table, Row cells) {
  AppendLine(texts_[static_cast<size_t>(TableIndex(table))], cells, format_);
}

void TextTables::WriteLedRow(TableId table, Row cells, size_t lead, bool sameLead) {
  if (lead == 0 || lead >= cells.size()) return WriteRow(table, cells);
  Lead& held = leads_[static_cast<size_t>(TableIndex(table))];
  if (!sameLead || held.cells != lead) {
    held.text.Clear();
    AppendLine(held.text, cells.first(lead), format_, true);
    held.cells = lead;
  }
  // One room for the lead and the rest of the line.
  LineText& out = texts_[static_cast<size_t>(TableIndex(table))];
  const std::string_view leadText = held.text.View();
  const Row rest = cells.subspan(lead);
  char* start = out.Room(leadText.size() + LineRoom(rest));
  std::memcpy(start, leadText.data(), leadText.size());
  out.Took(static_cast<size_t>(PutLine(start + leadText.size(), rest, format_) - start));
}

void TextTables::Clear() {
  for (LineText& text : texts_) text.Clear();
  for (Lead& lead : leads_) lead.cells = 0;
}

std::string TextTables::Header(TableId table, TextFormat format) {
  std::vector<Cell> names;
  for (std::string_view name : TableColumns(table)) names.push_back(Cell::Of(name));
  LineText line;
  AppendLine(line, names, format);
  return std::string(line.View());
}

}  // namespace vigilon::tables
