// The copy of a source's fields as lines of the merged file.

#include "engine/merge/merge_copy.h"

#include <algorithm>

#include "engine/files/field_rules.h"
#include "engine/merge/clean_lines.h"

namespace vigilon {

namespace {

constexpr size_t kLineBatch = 64 * 1024;
// Clean lines are looked for and handed over this much at a time, so that
// the bytes just judged are still in the cache when they are written.
constexpr size_t kCleanWindow = 256 * 1024;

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

void AppendMergedLine(std::string& lines, std::string_view field, bool quoted) {
  if (quoted) lines += '"';
  lines += field;
  if (quoted) lines += '"';
  lines += "\r\n";
}

std::string MergedLine(std::string_view field) {
  std::string line;
  AppendMergedLine(line, field, NeedsQuotes(field));
  line.resize(line.size() - 2);
  return line;
}

// A field's bytes in the source (its separator too) are its merged line.
bool CopiedAsItStands(std::string_view span, std::string_view field, bool quoted) {
  const size_t q = quoted ? 1 : 0;
  return span.size() == field.size() + 2 * q + 2 && span.ends_with("\r\n") && span.substr(q, field.size()) == field &&
         (!quoted || (span.front() == '"' && span[field.size() + 1] == '"'));
}

MergeChanges ForEachMergedBatch(std::string_view source, const std::function<void(std::string_view)>& write) {
  MemoryBytes in(source);
  std::string scratch;
  std::string lines;  // lines built from fields, handed over in batches
  auto flushLines = [&] {
    if (!lines.empty()) write(lines);
    lines.clear();
  };
  // What changed is seen field by field: lines copied as they stand never
  // change, and the first changed line is shown with what it gave.
  MergeChanges changes;
  bool inChangedLine = false;  // a field of the line being read changed
  size_t firstEnd = 0;         // the end of the first changed line
  auto at = [&] { return static_cast<size_t>(in.Rest().data() - source.data()); };
  auto noteField = [&](size_t start, std::string_view field, bool quoted) {
    const size_t end = at();
    if (!inChangedLine && !CopiedAsItStands(source.substr(start, end - start), field, quoted)) {
      inChangedLine = true;
      if (++changes.lines == 1) {
        changes.firstLine =
            1 + static_cast<size_t>(std::count(source.begin(), source.begin() + static_cast<long>(start), '\n'));
        const size_t feed = source.find('\n', start);
        firstEnd = feed == std::string_view::npos ? source.size() : feed + 1;
        changes.before = source.substr(start, std::min(firstEnd - start, MergeChanges::kShown));
      }
    }
    if (start < firstEnd && changes.after.size() < MergeChanges::kShown) {
      const std::string_view quote = quoted ? "\"" : "";
      changes.after.append(quote).append(field.substr(0, MergeChanges::kShown)).append(quote).append("\r\n");
      changes.after.resize(std::min(changes.after.size(), MergeChanges::kShown));
    }
    if (end > start && source[end - 1] == '\n') inChangedLine = false;  // the field ended its line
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
    const size_t start = at();
    const std::string_view field = ReadTextFieldView(in, scratch);
    const bool quoted = NeedsQuotes(field);
    noteField(start, field, quoted);
    if (field.size() >= kLineBatch) {
      // A long field goes over as it stands, in its own pieces, not copied
      // into the batch: memory stays the source and a batch.
      flushLines();
      if (quoted) write("\"");
      write(field);
      write(quoted ? "\"\r\n" : "\r\n");
      continue;
    }
    AppendMergedLine(lines, field, quoted);
    if (lines.size() >= kLineBatch) flushLines();
  }
  flushLines();
  return changes;
}

}  // namespace vigilon
