/*
 * Lines up a table whose column widths are known only after its last row. Keep appends each row to
 * the byte store as a cell count followed by each cell's length and bytes, widening the columns as
 * it goes. Write then reads the store from its start and pads each cell, so it belongs after the
 * last Add. The header is simply the first row kept.
 */
#include "analysis/tables/aligned_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/error_codes/basic_error.h"
#include "engine/text/shown_text.h"

namespace vigilon::tables {

namespace {

// Characters on the screen: UTF-8 bytes that begin a character.
size_t ShownWidth(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// Bytes go in the machine's own order, and StoreReader::Length copies them back the same way.
void PutLength(std::string& to, std::uint32_t length) {
  char bytes[sizeof length];
  std::memcpy(bytes, &length, sizeof length);
  to.append(bytes, sizeof length);
}

// The store read from its start, a piece at a time.
class StoreReader {
 public:
  explicit StoreReader(const ByteStore& store) : store_(store) {}
  bool AtEnd() const { return at_ == store_.Size(); }
  void Read(char* to, size_t size) {
    while (size > 0) {
      // A refill happens only once the piece is used up, so at_, which counts bytes handed out, is
      // also where the next piece starts.
      if (next_ == piece_.size()) Refill();
      const size_t n = std::min(size, piece_.size() - next_);
      std::memcpy(to, piece_.data() + next_, n);
      next_ += n;
      at_ += n;
      to += n;
      size -= n;
    }
  }
  std::uint32_t Length() {
    std::uint32_t length = 0;
    char bytes[sizeof length];
    Read(bytes, sizeof bytes);
    std::memcpy(&length, bytes, sizeof length);
    return length;
  }

 private:
  void Refill() {
    piece_.resize(1 << 16);
    const size_t got = store_.ReadAt(at_, piece_.data(), piece_.size());
    // Bytes are still wanted here, so reading none means a cut-off record; without the throw, Read
    // would loop forever.
    if (got == 0) throw BasicError{ErrorCode::InputPastEnd};
    piece_.resize(got);
    next_ = 0;
  }
  const ByteStore& store_;
  std::uint64_t at_ = 0;
  std::string piece_;
  size_t next_ = 0;
};

}  // namespace

AlignedTable::AlignedTable(const std::vector<std::string>& columns, ByteStore& store)
    : store_(store), widths_(columns.size(), 0), right_(columns.size(), false) {
  Keep(columns);
}

// Cells "ab" and "c" make a record of 4 + (4 + 2) + (4 + 1) = 15 bytes. A row longer than the
// header adds columns.
void AlignedTable::Keep(const std::vector<std::string>& cells) {
  row_.clear();
  PutLength(row_, static_cast<std::uint32_t>(cells.size()));
  for (size_t c = 0; c < cells.size(); ++c) {
    if (c >= widths_.size()) {
      widths_.resize(c + 1, 0);
      right_.resize(c + 1, false);
    }
    widths_[c] = std::max(widths_[c], ShownWidth(cells[c]));
    PutLength(row_, static_cast<std::uint32_t>(cells[c].size()));
    row_ += cells[c];
  }
  store_.Append(row_);
}

void AlignedTable::Add(size_t table, const KeptRow& row) {
  if (table != 0) return;
  std::vector<std::string> cells;
  cells.reserve(row.size());
  for (size_t c = 0; c < row.size(); ++c) {
    if (const std::optional<double> number = row[c].Number()) {
      char text[32];
      std::snprintf(text, sizeof text, "%.6g", *number);
      cells.emplace_back(text);
      if (c >= right_.size()) right_.resize(c + 1, false);
      // One number turns the whole column to the right, its header and earlier rows included,
      // because sides are chosen only in Write.
      right_[c] = true;
    } else {
      cells.push_back(ShownText(row[c].Text()));
    }
  }
  Keep(cells);
}

void AlignedTable::Write(const std::function<void(std::string_view)>& write,
                         const std::function<void()>& between) const {
  constexpr size_t kPiece = 1 << 20;
  StoreReader reader(store_);
  std::string text, cell;
  while (!reader.AtEnd()) {
    const std::uint32_t count = reader.Length();
    // Marks where this row begins, so that cutting the blanks of an all-blank row stops here and
    // leaves the line break before it.
    const size_t start = text.size();
    for (size_t c = 0; c < count; ++c) {
      cell.resize(reader.Length());
      reader.Read(cell.data(), cell.size());
      const std::string pad(widths_[c] - ShownWidth(cell), ' ');
      if (c > 0) text += "  ";
      if (right_[c]) text += pad;
      text += cell;
      if (!right_[c] && c + 1 < count) text += pad;
    }
    const size_t kept = text.find_last_not_of(' ');
    text.resize(kept == std::string::npos || kept < start ? start : kept + 1);
    text += '\n';
    // Checked only after a whole row, so a piece never splits a line and may run somewhat past
    // kPiece.
    if (text.size() < kPiece) continue;
    if (between) between();
    write(text);
    text.clear();
  }
  write(text);
}

}  // namespace vigilon::tables
