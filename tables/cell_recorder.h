#pragma once
// Rows kept compactly, to be written later in the order the data files were
// named: a data file's rows reach the output only once it has been read whole.

#include <array>
#include <string>

#include "tables/schema.h"

namespace vigilon::tables {

class CellRecorder : public RowSink {
 public:
  void WriteRow(TableId table, Row cells) override;
  // Writes every kept row to the sink, table by table, in the order kept.
  void Replay(RowSink& sink) const;
  void Clear();

 private:
  std::array<std::string, kTableCount> rows_;
};

}  // namespace vigilon::tables
