// Whole lines that the merge may copy as they stand.

#include "engine/merge/clean_lines.h"

#include <array>
#include <bit>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vigilon {

namespace {

// Where clean lines run through blocks of 64 bytes: a bit for each byte of
// a block that is a stop (comma, double quote, tab or NUL), a carriage
// return, a line feed or a blank.
struct BlockMasks {
  std::uint64_t stops, returns, feeds, blanks;
};

// Whole blocks that continue the clean lines begun before them: no stop;
// every line feed right after a carriage return and every carriage return
// right before a line feed; no blank at a line's start or just before its
// end. Knows where the last line ended in them.
struct CleanBlockRun {
  size_t lineStart;
  bool lineFeedBefore = true;  // the region starts a line
  bool returnBefore = false, blankBefore = false;

  // False when the block at `at` breaks the run.
  [[gnu::always_inline]] bool Take(const BlockMasks& m, size_t at) {
    const std::uint64_t lineStarts = m.feeds << 1 | (lineFeedBefore ? 1 : 0);
    if (m.stops != 0 || m.feeds != (m.returns << 1 | (returnBefore ? 1 : 0)) || (m.blanks & lineStarts) != 0 ||
        (m.blanks & m.returns >> 1) != 0 || (blankBefore && (m.returns & 1) != 0))
      return false;
    if (m.feeds != 0) lineStart = at + 64 - static_cast<size_t>(std::countl_zero(m.feeds));
    lineFeedBefore = m.feeds >> 63;
    returnBefore = m.returns >> 63;
    blankBefore = m.blanks >> 63;
    return true;
  }
};

#if defined(__x86_64__)
BlockMasks Sse2Masks(const char* block) {
  const __m128i comma = _mm_set1_epi8(','), quote = _mm_set1_epi8('"'), tab = _mm_set1_epi8('\t');
  const __m128i nul = _mm_setzero_si128(), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  const __m128i blank = _mm_set1_epi8(' ');
  auto bits = [](__m128i matched, int part) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(matched))) << (16 * part);
  };
  BlockMasks m{};
  for (int part = 0; part < 4; ++part) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, comma), _mm_cmpeq_epi8(chunk, quote)),
                                      _mm_or_si128(_mm_cmpeq_epi8(chunk, tab), _mm_cmpeq_epi8(chunk, nul)));
    m.stops |= bits(stop, part);
    m.returns |= bits(_mm_cmpeq_epi8(chunk, cr), part);
    m.feeds |= bits(_mm_cmpeq_epi8(chunk, lf), part);
    m.blanks |= bits(_mm_cmpeq_epi8(chunk, blank), part);
  }
  return m;
}

[[gnu::target("avx2")]] BlockMasks Avx2Masks(const char* block) {
  const __m256i comma = _mm256_set1_epi8(','), quote = _mm256_set1_epi8('"'), tab = _mm256_set1_epi8('\t');
  const __m256i nul = _mm256_setzero_si256(), cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
  const __m256i blank = _mm256_set1_epi8(' ');
  BlockMasks m{};
  for (int part = 0; part < 2; ++part) {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * part));
    const __m256i stop =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(chunk, comma), _mm256_cmpeq_epi8(chunk, quote)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(chunk, tab), _mm256_cmpeq_epi8(chunk, nul)));
    const int shift = 32 * part;
    m.stops |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(stop))} << shift;
    m.returns |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, cr)))} << shift;
    m.feeds |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, lf)))} << shift;
    m.blanks |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, blank)))}
                << shift;
  }
  return m;
}

size_t SkipCleanBlocksSse2(std::string_view bytes, size_t from) {
  CleanBlockRun run{from};
  for (size_t at = from; at + 64 <= bytes.size() && run.Take(Sse2Masks(bytes.data() + at), at); at += 64) {
  }
  return run.lineStart;
}

[[gnu::target("avx2")]] size_t SkipCleanBlocksAvx2(std::string_view bytes, size_t from) {
  CleanBlockRun run{from};
  for (size_t at = from; at + 64 <= bytes.size() && run.Take(Avx2Masks(bytes.data() + at), at); at += 64) {
  }
  return run.lineStart;
}
#endif

// Whole blocks of 64 bytes that continue the clean lines begun before them,
// judged many bytes to an instruction: where the last line ended in them
// (`from` when none did). The rest, from there on, is for the byte-by-byte
// rule below.
size_t SkipCleanBlocks(std::string_view bytes, size_t from, BlockScan scan) {
  switch (scan) {
#if defined(__x86_64__)
    case BlockScan::Sse2:
      return SkipCleanBlocksSse2(bytes, from);
    case BlockScan::Avx2:
      return SkipCleanBlocksAvx2(bytes, from);
#endif
    default:
      return from;
  }
}

}  // namespace

BlockScan BestBlockScan() {
#if defined(__x86_64__)
  static const BlockScan best = __builtin_cpu_supports("avx2") ? BlockScan::Avx2 : BlockScan::Sse2;
  return best;
#else
  return BlockScan::None;
#endif
}

size_t CleanLinesLength(std::string_view bytes, BlockScan scan) {
  enum : unsigned char { Plain, LineEnd, Blank, Stop };
  static const auto kinds = [] {
    std::array<unsigned char, 256> table{};
    table[static_cast<unsigned char>('\r')] = LineEnd;
    table[static_cast<unsigned char>(' ')] = Blank;
    for (char c : {',', '"', '\t', '\n', '\0'}) table[static_cast<unsigned char>(c)] = Stop;
    return table;
  }();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  size_t cleanEnd = SkipCleanBlocks(bytes, 0, scan);
  size_t lineStart = cleanEnd;
  size_t i = cleanEnd;
  for (;;) {
    while (i < size && kinds[data[i]] == Plain) ++i;
    if (i >= size) return cleanEnd;
    switch (kinds[data[i]]) {
      case LineEnd:
        if (i + 1 >= size || data[i + 1] != '\n') return cleanEnd;
        if (i > lineStart && data[i - 1] == ' ') return cleanEnd;
        cleanEnd = lineStart = i + 2;
        i += 2;
        break;
      case Blank:
        if (i == lineStart) return cleanEnd;
        ++i;
        break;
      default:
        return cleanEnd;
    }
  }
}

}  // namespace vigilon
