// The copy of the files to merge into the new file.

#include "merge/merge_dialogue.h"
#include "console/field_rules.h"
#include "shell/dialogue.h"
#include "shell/program.h"
#include "shell/startup_values.h"

namespace vigilon {

namespace {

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
    MemoryBytes in(source);
    while (!AtEndFrom(in)) p.files.WriteLine(Channel::Output, MergedLine(ReadTextFieldFrom(in)));
  });
}

}  // namespace

std::string MergedLine(std::string_view field) {
  const bool needsQuotes = field.find_first_of(std::string_view(",\r\n\0", 4)) != std::string_view::npos ||
                           (!field.empty() && (field.front() == ' ' || field.front() == '\t' || field.back() == ' '));
  // A field holding a double quote cannot be quoted in this format.
  if (!needsQuotes || field.find('"') != std::string_view::npos) return std::string(field);
  return "\"" + std::string(field) + "\"";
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
    WriteIn(console, Colour::BlackOnWhite, "ENTER");
    console.Out().WriteText(" FOR DEFAULT)");
    name = WithDrive(console.ReadTextLine(), name);

    trap.Arm(TrapForm::RetryOrQuit);
    trap.Run([&] { p.files.OpenForReading(name, Channel::MergeSource); });
    ReadingStep(p, name, source);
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
