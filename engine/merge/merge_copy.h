#pragma once
// The merge's copy: every field of a source as one line of the merged file.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vigilon {

// A field as one line of the merged file: bare, or inside double quotes when
// written bare it would not read back as the same single field.
bool NeedsQuotes(std::string_view field);
std::string MergedLine(std::string_view field);

// The lines of a source that the copy, field by field, did not give as they
// stand: a line of several fields (`A, B` gives two lines), blanks around a
// field, quotes a field does not need, NUL bytes, a line end that is not
// CR LF.
struct MergeChanges {
  static constexpr size_t kShown = 80;  // bytes kept of `before` and `after`
  long lines = 0;
  size_t firstLine = 0;       // the first of them, from 1 (0: none)
  std::string before, after;  // its bytes, line ends too, and the merged lines they gave (cut at kShown)
};

// Every field of a source's bytes as its line of the merged file, handed to
// `write` in batches of whole lines; gives what that changed.
MergeChanges ForEachMergedBatch(std::string_view source, const std::function<void(std::string_view)>& write);

}  // namespace vigilon
