/*
 * Meets failures on the screen when no other policy is set. Meet picks a form by what was armed:
 * returning from it makes Run repeat the step, and throwing ProgramEnd stops the program. The
 * retry and printer forms can return; the other two always end. All of them write to the console's
 * one screen, so colour and cursor position carry over from one call to the next.
 */
#include "errors/error_trap.h"

#include <map>

namespace vigilon {

namespace {
constexpr int kTrapColumn = 20;
}

std::string ErrorTrap::StandardText(int code) {
  // Shared by all calls and built on the first; codes not listed get the catch-all text below.
  static const std::map<int, std::string> texts = {
      {5, "Illegal function call"}, {6, "Overflow"},          {7, "Out of memory"},
      {9, "Subscript out of range"}, {10, "Duplicate definition"}, {11, "Division by zero"},
      {13, "Type mismatch"},        {14, "Out of string space"}, {24, "Device timeout"},
      {25, "Device fault"},         {27, "Out of paper"},      {52, "Bad file name or number"},
      {53, "File not found"},       {54, "Bad file mode"},     {55, "File already open"},
      {57, "Device I/O error"},     {61, "Disk full"},         {62, "Input past end of file"},
      {64, "Bad file name"},        {67, "Too many files"},    {68, "Device unavailable"},
      {70, "Permission denied"},    {71, "Disk not ready"},    {72, "Disk-media error"},
      {75, "Path/File access error"}, {76, "Path not found"}};
  auto it = texts.find(code);
  return it == texts.end() ? "Unprintable error" : it->second;
}

std::string ErrorTrap::RetryMessage(int code) {
  switch (code) {
    case ErrorCode::FileNotFound: return "CAN'T FIND FILE ON DISK.";
    case ErrorCode::DiskFull: return "DISK FULL.";
    case ErrorCode::PermissionDenied: return "DISK WRITE-PROTECTED.";
    case ErrorCode::DiskNotReady: return "DISK DRIVE NOT READY.";
    case ErrorCode::DiskMediaError: return "DISK MEDIA ERROR.";
    // RetryOrQuit takes the empty text as a sign to leave the message line out.
    default: return "";
  }
}

void ErrorTrap::ScreenForms::Meet(TrapForm form, const BasicError& failure) {
  switch (form) {
    // Needs no break: Fatal never returns, and neither does IncompatibleData below.
    case TrapForm::None: trap_.Fatal(failure.code);
    case TrapForm::RetryOrQuit: trap_.RetryOrQuit(failure); break;
    case TrapForm::IncompatibleData: trap_.IncompatibleData(failure.code);
    case TrapForm::PrinterStop: trap_.PrinterStop(); break;
  }
}

void ErrorTrap::RetryOrQuit(const BasicError& failure) {
  Screen& out = console_.Out();
  StartMessageRow();
  // A message carried by the failure itself goes before the wording for its code.
  std::string message = failure.message.empty() ? RetryMessage(failure.code) : failure.message;
  if (!message.empty()) {
    out.WriteText(message);
    out.EndLine();
  }
  // Ends the blinking set by StartMessageRow, which would otherwise carry on into the key lines.
  console_.SetColour(Colour::White);
  out.EndLine();
  out.EndLine();
  auto pressLine = [&](const char* key, const char* rest) {
    out.TabTo(kTrapColumn);
    out.WriteText("PRESS ");
    console_.SetColour(Colour::BrightWhite);
    out.WriteText(key);
    console_.SetColour(Colour::White);
    out.WriteText(rest);
    out.EndLine();
  };
  pressLine("Y", " TO TRY AGAIN, OR");
  out.EndLine();
  pressLine("Q", " TO QUIT.");
  Key answer = console_.PollUntil([](const Key& key) {
    return key.Is('Y') || key.Is('y') || key.Is('Q') || key.Is('q');
  });
  // Returning is the retry: Run has already rolled the step back and now loops to run it again
  // from its start.
  if (answer.Is('Y') || answer.Is('y')) return;
  EndProgram();
}

void ErrorTrap::IncompatibleData(int code) {
  Screen& out = console_.Out();
  StartMessageRow();
  // This line is extra, shown only when the file ended too early; other codes go straight to the
  // common message.
  if (code == ErrorCode::InputPastEnd) {
    out.WriteText("INPUT PAST END OF FILE.");
    out.EndLine();
  }
  console_.SetColour(Colour::White);
  // Needed after the extra line, which left the cursor at the start of a row; without it the
  // cursor already stands in this column.
  out.TabTo(kTrapColumn);
  out.WriteText("DATA FILE INCOMPATIBLE WITH SPECIFICATIONS.");
  out.EndLine();
  EndProgram();
}

void ErrorTrap::PrinterStop() {
  Screen& out = console_.Out();
  console_.ClearScreen();
  StartMessageRow();
  out.WriteText("PRINTER NOT READY.");
  out.EndLine();
  console_.SetColour(Colour::White);
  out.EndLine();
  out.TabTo(kTrapColumn);
  out.WriteText("PRESS ");
  console_.SetColour(Colour::BlackOnWhite);
  out.WriteText("ENTER");
  console_.SetColour(Colour::White);
  out.WriteText(" TO RESUME WHEN READY.");
  out.EndLine();
  out.EndLine();
  // Offers no way to quit: once Enter arrives the form returns and the step is repeated, with the
  // files left open.
  console_.PollUntil([](const Key& key) { return key.Is(KeyChar::Enter); });
}

// Below what the screen shows: the end of the line, an empty line, then
// column 20 in blinking bright white for the failure's message.
void ErrorTrap::StartMessageRow() {
  Screen& out = console_.Out();
  out.EndLine();
  out.EndLine();
  out.TabTo(kTrapColumn);
  console_.SetColour(Colour::Blinking);
}

void ErrorTrap::EndProgram() {
  // Closing can fail too, and that failure is then shown by Fatal, which ends the program itself.
  try {
    files_.CloseAllFiles();
  } catch (const BasicError& failure) {
    Fatal(failure.code);
  }
  // Not a type that Run catches, so it passes through the trap instead of being met as another
  // failure.
  throw ProgramEnd{1};
}

void ErrorTrap::Fatal(int code) {
  Screen& out = console_.Out();
  // Starts the text on a fresh row without adding an empty one when the cursor is already at a
  // line start.
  if (out.LinePosition() > 0) out.EndLine();
  out.WriteText(StandardText(code));
  out.EndLine();
  // The text is written before closing, so it is shown whatever happens here. A BasicError let out
  // of this block would replace ProgramEnd and its exit status.
  try {
    files_.CloseAllFiles();
  } catch (const BasicError&) {
    // Already ending on a failure; every channel has been closed regardless.
  }
  throw ProgramEnd{1};
}

}  // namespace vigilon
