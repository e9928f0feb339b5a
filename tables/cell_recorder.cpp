/*
 * Packs table rows into one byte string per table and later rebuilds them for another sink.
 * WriteRow and Replay must agree on the layout: a 32-bit cell count, then for each cell a kind
 * byte and its value, with a 64-bit length before a text.
 */
#include "tables/cell_recorder.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace vigilon::tables {

namespace {

template <typename T>
void Put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
T Take(const char*& in) {
  T value;
  // Packed values may lie at any address, so they are copied out rather than read through a typed
  // pointer.
  std::memcpy(&value, in, sizeof value);
  in += sizeof value;
  return value;
}

}  // namespace

void CellRecorder::WriteRow(TableId table, Row cells) {
  std::string& out = rows_[static_cast<size_t>(TableIndex(table))];
  // A row of the whole number 7 and the text "ab" takes 4 + (1 + 8) + (1 + 8 + 2) = 24 bytes.
  Put(out, static_cast<std::uint32_t>(cells.size()));
  for (const Cell& cell : cells) {
    out += static_cast<char>(cell.kind);
    switch (cell.kind) {
      case Cell::Kind::Empty: break;
      case Cell::Kind::Whole: Put(out, cell.whole); break;
      case Cell::Kind::Single: Put(out, cell.single); break;
      case Cell::Kind::Double: Put(out, cell.real); break;
      case Cell::Kind::Text:
      case Cell::Kind::Date:
        Put(out, static_cast<std::uint64_t>(cell.text.size()));
        out += cell.text;
        break;
    }
  }
}

void CellRecorder::Replay(RowSink& sink) const {
  std::vector<Cell> cells;
  for (TableId table : kAllTables) {
    const std::string& kept = rows_[static_cast<size_t>(TableIndex(table))];
    const char* in = kept.data();
    const char* end = in + kept.size();
    while (in < end) {
      cells.assign(Take<std::uint32_t>(in), Cell{});
      for (Cell& cell : cells) {
        cell.kind = static_cast<Cell::Kind>(*in++);
        switch (cell.kind) {
          case Cell::Kind::Empty: break;
          case Cell::Kind::Whole: cell.whole = Take<std::int64_t>(in); break;
          case Cell::Kind::Single: cell.single = Take<float>(in); break;
          case Cell::Kind::Double: cell.real = Take<double>(in); break;
          case Cell::Kind::Text:
          case Cell::Kind::Date: {
            const auto size = Take<std::uint64_t>(in);
            // The view points into the kept string, so the sink must not write to or clear this
            // recorder while it uses the cell.
            cell.text = std::string_view(in, size);
            in += size;
            break;
          }
        }
      }
      sink.WriteRow(table, cells);
    }
  }
}

void CellRecorder::Clear() {
  for (std::string& kept : rows_) kept.clear();
}

}  // namespace vigilon::tables
