#pragma once
// A table as text for the eye: each column as wide as its widest cell, texts
// to the left (escaped as every shown text is), numbers (six significant
// digits) to the right, trailing blanks cut. The widths are known only at
// the end, so the rows wait in a byte store (on the disk) until then, and
// memory holds the widths and one row.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/files/byte_store.h"
#include "analysis/tables/kept_table.h"

namespace vigilon::tables {

class AlignedTable final : public TableRows {
 public:
  AlignedTable(const std::vector<std::string>& columns, ByteStore& store);
  // A row of the table; rows of other tables (`table` not 0) are not shown.
  // Throws BasicError when the store fails.
  void Add(size_t table, const KeptRow& row) override;
  // The header line and the rows, handed to `write` a megabyte or so at a
  // time, `between` called before each piece. Throws BasicError.
  void Write(const std::function<void(std::string_view)>& write, const std::function<void()>& between) const;

 private:
  void Keep(const std::vector<std::string>& cells);

  ByteStore& store_;
  std::vector<size_t> widths_;
  std::vector<bool> right_;  // a column that holds a number
  std::string row_;          // the row being kept, its cells' lengths first
};

}  // namespace vigilon::tables
