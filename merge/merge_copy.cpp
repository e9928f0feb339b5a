// The copy of the files to merge into the new file.

#include <array>
#include <bit>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "merge/merge_dialogue.h"
#include "console/field_rules.h"
#include "console/dialogue.h"
#include "data/program_state.h"
#include "console/startup_values.h"

namespace vigilon {

namespace {

constexpr size_t kLineBatch = 64 * 1024;
// Clean lines are looked for and handed over this much at a time, so that
// the bytes just judged are still in the cache when they are written.
constexpr size_t kCleanWindow = 256 * 1024;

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
size_t SkipCleanBlocks(std::string_view bytes, size_t from) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? SkipCleanBlocksAvx2(bytes, from) : SkipCleanBlocksSse2(bytes, from);
#else
  (void)bytes;
  return from;
#endif
}

// The length of the whole lines at the start of `bytes` that the text-field
// rule reads as one field each, equal to the line: lines ending in CR LF
// with no comma, double quote, tab, line feed, NUL or other CR in them, and
// no blank at either end. Copied as they stand, they give the same bytes as
// field by field, much faster.
size_t CleanLinesLength(std::string_view bytes) {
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
  size_t cleanEnd = SkipCleanBlocks(bytes, 0);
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

void ReadingStep(Program& p, const std::string& name, HeldBytes& source) {
  Console& console = p.console;
  EmptyLine(console);
  WriteAt(console, DialogueColumn, "READING " + name + "...");
  console.Out().EndLine();
  // The whole file is held before the new file is opened (the files may sit
  // on different disks in one drive), however many fields it has, in the
  // one copy buffer of the merge.
  p.trap.Run([&] { p.files.ReadRemainingBytes(Channel::MergeSource, source); });
}

void WaitUntilReadyToWrite(Program& p) {
  Console& console = p.console;
  console.ClearScreen();
  EmptyLine(console);
  WriteAt(console, DialogueColumn, "PRESS ");
  WriteIn(console, Colour::BlackOnWhite, "ENTER");
  console.Out().WriteText(" IF READY TO WRITE ");
  WriteIn(console, Colour::BlackOnWhite, p.newFileName);
  console.Out().EndLine();
  while (!console.WaitKey().Is(KeyChar::Enter)) {
  }
}

// Every field of the source as one line. The whole step is repeated after a
// failure; the lines the new file already holds are not written again.
void WritingStep(Program& p, const std::string& name, std::string_view source) {
  Console& console = p.console;
  EmptyLine(console);
  WriteAt(console, LongQuestionColumn, "WRITING " + name + " TO " + p.newFileName + "...");
  console.Out().EndLine();
  p.trap.Run([&] {
    ForEachMergedBatch(source, [&](std::string_view lines) { p.files.WriteLines(Channel::Output, lines); });
  });
}

}  // namespace

bool NeedsQuotes(std::string_view field) {
  if (field.empty()) return false;
  bool changedWhenBare = field.front() == ' ' || field.front() == '\t' || field.back() == ' ';
  for (char c : field) {
    // A field holding a double quote cannot be quoted in this format.
    if (c == '"') return false;
    changedWhenBare = changedWhenBare || c == ',' || c == '\r' || c == '\n' || c == 0;
  }
  return changedWhenBare;
}

void AppendMergedLine(std::string& lines, std::string_view field) {
  const bool quoted = NeedsQuotes(field);
  if (quoted) lines += '"';
  lines += field;
  if (quoted) lines += '"';
  lines += "\r\n";
}

std::string MergedLine(std::string_view field) {
  std::string line;
  AppendMergedLine(line, field);
  line.resize(line.size() - 2);
  return line;
}

void ForEachMergedBatch(std::string_view source, const std::function<void(std::string_view)>& write) {
  MemoryBytes in(source);
  std::string scratch;
  std::string lines;  // lines built from fields, handed over in batches
  auto flushLines = [&] {
    if (!lines.empty()) write(lines);
    lines.clear();
  };
  while (!AtEndFrom(in)) {
    // Lines that are their own single field go over as they stand (a source
    // with LF lines gets CR LF ones, field by field).
    std::string_view rest = in.Rest();
    if (size_t clean = in.LfLines() ? 0 : CleanLinesLength(rest.substr(0, kCleanWindow))) {
      flushLines();
      write(rest.substr(0, clean));
      in.Skip(clean);
      continue;
    }
    AppendMergedLine(lines, ReadTextFieldView(in, scratch));
    if (lines.size() >= kLineBatch) flushLines();
  }
  flushLines();
}

void CopyMergeFiles(Program& p) {
  Console& console = p.console;
  ErrorTrap& trap = p.trap;
  HeldBytes source;
  for (int j = 1; j <= p.mergeFileCount; ++j) {
    std::string& name = p.mergeFileNames[static_cast<size_t>(j)];
    console.ClearScreen();
    for (int i = 0; i < 3; ++i) EmptyLine(console);
    WriteAt(console, DialogueColumn, "READY TO READ ");
    WriteIn(console, Colour::BlackOnWhite, name);
    console.Out().EndLine();
    EmptyLine(console);
    WriteAt(console, LongQuestionColumn, "WHICH DRIVE IS IT ON (");
    name = FinishDriveQuestion(console, name);

    trap.Arm(TrapForm::RetryOrQuit);
    trap.Run([&] { p.files.OpenForReading(name, Channel::MergeSource); });
    ReadingStep(p, name, source);
    ++p.tally.filesRead;
    trap.Run([&] { p.files.CloseFile(Channel::MergeSource); });

    WaitUntilReadyToWrite(p);
    trap.Arm(TrapForm::RetryOrQuit);
    trap.Run([&] { p.files.OpenForAppending(p.newFileName, Channel::Output); });
    WritingStep(p, name, source);
    trap.Run([&] { p.files.CloseFile(Channel::Output); });
    source.Clear();  // its allocation serves the next file
    console.ClearScreen();
  }
}

void ShowMergeCompleted(Console& console) {
  console.ClearScreen();
  for (int i = 0; i < 3; ++i) EmptyLine(console);
  console.Out().TabTo(DialogueColumn);
  WriteIn(console, Colour::BlackOnWhite, "FILE MERGE COMPLETED.");
  console.Out().EndLine();
}

}  // namespace vigilon
