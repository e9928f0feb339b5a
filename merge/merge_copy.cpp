// The copy of the files to merge into the new file.

#include <array>

#include "merge/merge_dialogue.h"
#include "console/field_rules.h"
#include "console/dialogue.h"
#include "data/program_state.h"
#include "console/startup_values.h"

namespace vigilon {

namespace {

constexpr size_t kLineBatch = 64 * 1024;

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
  size_t cleanEnd = 0;
  size_t lineStart = 0;
  size_t i = 0;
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

void ReadingStep(Program& p, const std::string& name, std::string& source) {
  Console& console = p.console;
  EmptyLine(console);
  WriteAt(console, DialogueColumn, "READING " + name + "...");
  console.Out().EndLine();
  // The whole file is held before the new file is opened (the files may sit
  // on different disks in one drive), however many fields it has.
  source = p.trap.Run([&] { return p.files.ReadRemainingBytes(Channel::MergeSource); });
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
void WritingStep(Program& p, const std::string& name, const std::string& source) {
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
    if (size_t clean = in.LfLines() ? 0 : CleanLinesLength(rest)) {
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
  std::string source;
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
    source.clear();
    source.shrink_to_fit();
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
