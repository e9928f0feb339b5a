#pragma once
// Rows kept compactly, to be written later in the order the data files were
// named: a data file's rows reach the output only once it has been read whole.
// A table keeps at most kMemoryBytes of its rows in memory; the rest wait in
// an unnamed temporary file that disappears with the recorder, however the
// program ends.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/tables/schema.h"

namespace vigilon::tables {

class CellRecorder : public RowSink {
 public:
  // Kept bytes of one table that stay in memory; once a table holds this
  // many, they move to the temporary file as one piece.
  static constexpr size_t kMemoryBytes = 1 << 20;

  CellRecorder();
  ~CellRecorder() override;
  CellRecorder(const CellRecorder&) = delete;
  CellRecorder& operator=(const CellRecorder&) = delete;

  // TableError when the rows cannot wait in the temporary folder.
  void WriteRow(TableId table, Row cells) override;
  // Writes every kept row to the sink, table by table, in the order kept.
  // TableError when the rows cannot be read back.
  void Replay(RowSink& sink) const;
  // Forgets every row, and the temporary file with them.
  void Clear();

  // Bytes of kept rows in the temporary file.
  std::uint64_t SpilledBytes() const;

 private:
  class SpillFile;
  struct Piece {
    std::uint64_t offset = 0;
    size_t size = 0;
  };
  struct Kept {
    std::vector<Piece> spilled;  // the first rows, in the temporary file
    std::string rows;            // the rows after them
  };

  std::array<Kept, kTableCount> tables_;
  std::unique_ptr<SpillFile> spill_;  // made at the first piece
};

}  // namespace vigilon::tables
