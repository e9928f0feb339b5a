#pragma once
// Rows as CSV (RFC 4180: comma, CR LF, fields quoted only when they hold a
// comma, a quote or a line end, quotes doubled) or TSV (tab, LF, tabs and
// line ends inside a text replaced by a blank, a text with a quote quoted
// as in CSV), one text per table.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/tables/schema.h"

namespace vigilon::tables {

enum class TextFormat { Csv, Tsv };

// The file name extension of a format, without the dot.
std::string_view Extension(TextFormat format);

// Lines of text with room made ahead, so that a line is written in place.
class LineText {
 public:
  // Room for `size` bytes at the end; Took then keeps those written.
  char* Room(size_t size) {
    if (capacity_ - size_ < size) [[unlikely]]
      Grow(size);
    return data_.get() + size_;
  }
  void Took(size_t size) { size_ += size; }
  std::string_view View() const { return {data_.get(), size_}; }
  size_t Size() const { return size_; }
  void Clear() { size_ = 0; }

 private:
  void Grow(size_t size);

  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

class TextTables final : public RowSink {
 public:
  explicit TextTables(TextFormat format) : format_(format) {}

  void WriteRow(TableId table, Row cells) override;
  void WriteGrid(TableId table, const Grid& grid) override;

  // The lines written so far for a table.
  std::string_view Text(TableId table) const { return texts_[static_cast<size_t>(TableIndex(table))].View(); }
  // Forgets the lines of a table (they have gone elsewhere).
  void Drop(TableId table) { texts_[static_cast<size_t>(TableIndex(table))].Clear(); }
  void Clear();

  // The header line of a table: its column names (of the wide table, its
  // session columns).
  static std::string Header(TableId table, TextFormat format);
  static std::string Header(std::span<const std::string_view> names, TextFormat format);
  // One line of cells, of a table of its own (the summary's).
  static std::string Line(Row cells, TextFormat format);

 private:
  // Texts made one after the other in one buffer, each with its end; and
  // the numbers they were made of, when they were made of numbers only
  // (a text's view would not outlive its row).
  struct Pieces {
    LineText text;
    std::vector<size_t> ends;
    std::vector<Cell> madeOf;
    size_t width = 0;  // of the rows made, when `madeOf` holds them
    std::string_view Piece(size_t i) const {
      const size_t start = i == 0 ? 0 : ends[i - 1];
      return View().substr(start, ends[i] - start);
    }
    std::string_view View() const { return text.View(); }
  };

  TextFormat format_;
  std::array<LineText, kTableCount> texts_;
  Pieces leads_, fixed_;
};

}  // namespace vigilon::tables
