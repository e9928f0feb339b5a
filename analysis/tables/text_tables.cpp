#include "analysis/tables/text_tables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vigilon::tables {

namespace {

// The bytes that make a field quoted in CSV and in TSV, and those TSV turns
// into a blank. A TSV text with a quote is quoted as in CSV: R's read.delim
// takes a quote anywhere in a field, and pandas one at its start, for the
// start of a quoted field, and would read on across tabs and lines.
constexpr auto BytesOf(std::string_view bytes) {
  std::array<bool, 256> of{};
  for (unsigned char c : bytes) of[c] = true;
  return of;
}
constexpr auto kCsvQuoted = BytesOf(",\"\r\n");
constexpr auto kTsvQuoted = BytesOf("\"");
constexpr auto kTsvBlank = BytesOf("\t\r\n");

// A text quoted at `to`, its quotes doubled (in TSV its tabs and line ends
// blanks).
char* PutQuoted(char* to, std::string_view text, bool tsv) {
  *to++ = '"';
  for (char d : text) {
    if (d == '"') *to++ = '"';
    *to++ = tsv && kTsvBlank[static_cast<unsigned char>(d)] ? ' ' : d;
  }
  *to++ = '"';
  return to;
}

// A text at `to` (room for twice its length and two quotes), in one pass:
// copied as it is (in TSV with blanks) until a byte shows that it needs
// quoting.
char* PutText(char* to, std::string_view text, TextFormat format) {
  const bool tsv = format == TextFormat::Tsv;
  const auto& quoted = tsv ? kTsvQuoted : kCsvQuoted;
  char* start = to;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (quoted[byte]) [[unlikely]]
      return PutQuoted(start, text, tsv);
    *to++ = tsv && kTsvBlank[byte] ? ' ' : c;
  }
  return to;
}

constexpr char Separator(TextFormat format) { return format == TextFormat::Csv ? ',' : '\t'; }

inline char* PutCell(char* to, const Cell& cell, TextFormat format) {
  if (cell.kind == Cell::Kind::Decimal) {
    // Digits, a sign and a point only: nothing to quote.
    std::memcpy(to, cell.text.data(), cell.text.size());
    return to + cell.text.size();
  }
  if (cell.IsNumber()) return to + FormatNumber(cell, to);
  if (cell.kind != Cell::Kind::Empty) return PutText(to, cell.text, format);
  return to;
}

// Cells at `to`, separated, which has room for CellsRoom.
char* PutCells(char* to, Row cells, TextFormat format) {
  const char separator = Separator(format);
  bool first = true;
  for (const Cell& cell : cells) {
    if (!first) *to++ = separator;
    first = false;
    to = PutCell(to, cell, format);
  }
  return to;
}

char* PutLineEnd(char* to, TextFormat format) {
  if (format == TextFormat::Csv) *to++ = '\r';
  *to++ = '\n';
  return to;
}

// Room enough for cells: a text may double and gain two quotes, a number
// takes at most kNumberTextMax (a number cell's text is empty), each cell a
// separator.
size_t CellsRoom(Row cells) {
  size_t room = cells.size() * (kNumberTextMax + 3);
  for (const Cell& cell : cells) room += 2 * cell.text.size();
  return room;
}

// A line, or with `lead` the cells that begin one and the separator after
// them, written in place.
void AppendLine(LineText& out, Row cells, TextFormat format, bool lead = false) {
  char* start = out.Room(CellsRoom(cells) + 2);
  char* end = PutCells(start, cells, format);
  end = lead ? (*end++ = Separator(format), end) : PutLineEnd(end, format);
  out.Took(static_cast<size_t>(end - start));
}

// Copies `size` bytes in blocks of 32, so that up to 32 bytes past the end
// of both are touched (the room of a line leaves them).
constexpr size_t kBlock = 32;
void CopyBlocks(char* to, const char* from, size_t size) {
  std::memcpy(to, from, kBlock);
  for (size_t i = kBlock; i < size; i += kBlock) std::memcpy(to + i, from + i, kBlock);
}

// Whether two cells hold the same number, or are both empty (a cell whose
// value is a view is never taken for the same).
bool SameNumber(const Cell& a, const Cell& b) {
  return a.kind == b.kind && !a.HoldsText() && a.whole == b.whole &&
         std::bit_cast<std::uint32_t>(a.single) == std::bit_cast<std::uint32_t>(b.single) &&
         std::bit_cast<std::uint64_t>(a.real) == std::bit_cast<std::uint64_t>(b.real);
}

bool NumbersOnly(Row cells) {
  return std::all_of(cells.begin(), cells.end(), [](const Cell& cell) { return !cell.HoldsText(); });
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

void TextTables::WriteGrid(TableId table, const Grid& grid) {
  if (grid.valueWidth == 0 || grid.leadWidth == 0 || grid.fixedWidth == 0) return RowSink::WriteGrid(table, grid);
  // The text of each lead and each fixed row once, a separator after it,
  // with room past them for copying in blocks. Fixed rows of numbers are
  // often those of the call before: their texts are kept.
  auto make = [&](Pieces& pieces, Row cells, size_t width) {
    if (pieces.width == width &&
        std::equal(cells.begin(), cells.end(), pieces.madeOf.begin(), pieces.madeOf.end(), SameNumber))
      return;
    pieces.text.Clear();
    pieces.ends.clear();
    for (size_t first = 0; first + width <= cells.size(); first += width) {
      AppendLine(pieces.text, cells.subspan(first, width), format_, true);
      pieces.ends.push_back(pieces.text.Size());
    }
    pieces.text.Room(kBlock);
    pieces.madeOf.clear();
    pieces.width = 0;
    if (NumbersOnly(cells)) {
      pieces.madeOf.assign(cells.begin(), cells.end());
      pieces.width = width;
    }
  };
  make(leads_, grid.leads, grid.leadWidth);
  make(fixed_, grid.fixed, grid.fixedWidth);

  LineText& out = texts_[static_cast<size_t>(TableIndex(table))];
  const size_t fixedRows = grid.FixedRows();
  for (size_t i = 0; i < grid.LeadRows(); ++i) {
    const std::string_view lead = leads_.Piece(i);
    // One room for the lead's lines: each the lead and a fixed row (each
    // with its block's spill), the values and a line end.
    const Row values = grid.values.subspan(i * fixedRows * grid.valueWidth, fixedRows * grid.valueWidth);
    char* const start = out.Room(fixedRows * (lead.size() + 2 * kBlock + 2) + fixed_.View().size() + CellsRoom(values));
    char* to = start;
    for (size_t k = 0; k < fixedRows; ++k) {
      CopyBlocks(to, lead.data(), lead.size());
      to += lead.size();
      const std::string_view fixed = fixed_.Piece(k);
      CopyBlocks(to, fixed.data(), fixed.size());
      to += fixed.size();
      to = grid.valueWidth == 1 ? PutCell(to, values[k], format_)
                                : PutCells(to, values.subspan(k * grid.valueWidth, grid.valueWidth), format_);
      to = PutLineEnd(to, format_);
    }
    out.Took(static_cast<size_t>(to - start));
  }
}

void TextTables::Clear() {
  for (LineText& text : texts_) text.Clear();
}

std::string TextTables::Line(Row cells, TextFormat format) {
  LineText line;
  AppendLine(line, cells, format);
  return std::string(line.View());
}

std::string TextTables::Header(TableId table, TextFormat format) { return Header(TableColumns(table), format); }

std::string TextTables::Header(std::span<const std::string_view> columns, TextFormat format) {
  std::vector<Cell> names;
  for (std::string_view name : columns) names.push_back(Cell::Of(name));
  LineText line;
  AppendLine(line, names, format);
  return std::string(line.View());
}

}  // namespace vigilon::tables
