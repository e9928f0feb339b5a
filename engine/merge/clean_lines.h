#pragma once
// Whole lines that the merge may copy as they stand.

#include <cstddef>
#include <string_view>

namespace vigilon {

// How many bytes to an instruction lines are first judged: not at all, 16
// (SSE2) or 32 (AVX2). Every way gives the same length.
enum class BlockScan { None, Sse2, Avx2 };
// The widest this processor has.
BlockScan BestBlockScan();

// The length of the whole lines at the start of `bytes` that the text-field
// rule reads as one field each, equal to the line: lines ending in CR LF
// with no comma, double quote, tab, line feed, NUL or other CR in them, and
// no blank at either end. Copied as they stand, they give the same bytes as
// field by field, much faster.
size_t CleanLinesLength(std::string_view bytes, BlockScan scan = BestBlockScan());

}  // namespace vigilon
