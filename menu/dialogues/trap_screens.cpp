// The error trap's screen forms.

#include "menu/dialogues/trap_screens.h"

#include "engine/trap/error_trap.h"

namespace vigilon {

namespace {
constexpr int kTrapColumn = 20;
}

// Returning from here means that the step may be run again. The forms None and IncompatibleData
// never return, which is why their cases have no break.
void TrapScreens::Meet(TrapForm form, const BasicError& failure) {
  switch (form) {
    case TrapForm::None:
      Fatal(failure.code);
    case TrapForm::RetryOrQuit:
      RetryOrQuit(failure);
      break;
    case TrapForm::IncompatibleData:
      IncompatibleData(failure.code);
    case TrapForm::PrinterStop:
      PrinterStop();
      break;
  }
}

void TrapScreens::RetryOrQuit(const BasicError& failure) {
  Screen& out = console_.Out();
  StartMessageRow();
  // A failure that carries its own message shows it; otherwise the text is looked up by code, and
  // when that is empty too the row stays blank.
  std::string message = failure.message.empty() ? ErrorTrap::RetryMessage(failure.code) : failure.message;
  if (!message.empty()) {
    out.WriteText(message);
    out.EndLine();
  }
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
  // Other keys are passed over, so after this the answer is either a Y, which returns for another
  // try, or a Q, which ends the program.
  Key answer =
      console_.PollUntil([](const Key& key) { return key.Is('Y') || key.Is('y') || key.Is('Q') || key.Is('q'); });
  if (answer.Is('Y') || answer.Is('y')) return;
  EndProgram();
}

void TrapScreens::IncompatibleData(int code) {
  Screen& out = console_.Out();
  StartMessageRow();
  // Only reading past the end gets this extra line; the incompatibility message below follows for
  // every code.
  if (code == ErrorCode::InputPastEnd) {
    out.WriteText("INPUT PAST END OF FILE.");
    out.EndLine();
  }
  console_.SetColour(Colour::White);
  out.TabTo(kTrapColumn);
  out.WriteText("DATA FILE INCOMPATIBLE WITH SPECIFICATIONS.");
  out.EndLine();
  EndProgram();
}

// The only form that clears the screen before its message. It offers no way to quit: it waits for
// ENTER and returns so that the step can resume.
void TrapScreens::PrinterStop() {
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
  console_.PollUntil([](const Key& key) { return key.Is(KeyChar::Enter); });
}

// Below what the screen shows: the end of the line, an empty line, then
// column 20 in blinking bright white for the failure's message.
void TrapScreens::StartMessageRow() {
  Screen& out = console_.Out();
  out.EndLine();
  out.EndLine();
  out.TabTo(kTrapColumn);
  // The colour stays on after the return, so each caller sets white once its message is written.
  console_.SetColour(Colour::Blinking);
}

// The files are closed before the throw. If closing fails, Fatal shows that failure's text and
// ends the program instead.
void TrapScreens::EndProgram() {
  try {
    files_.CloseAllFiles();
  } catch (const BasicError& failure) {
    Fatal(failure.code);
  }
  throw ProgramEnd{1};
}

void TrapScreens::Fatal(int code) {
  Screen& out = console_.Out();
  // Ends a half-written line first, so the standard text begins on a row of its own.
  if (out.LinePosition() > 0) out.EndLine();
  out.WriteText(ErrorTrap::StandardText(code));
  out.EndLine();
  // A further failure is swallowed here, so that ProgramEnd is what leaves this function and not a
  // second BasicError.
  try {
    files_.CloseAllFiles();
  } catch (const BasicError&) {
    // Already ending on a failure; every channel has been closed regardless.
  }
  throw ProgramEnd{1};
}

}  // namespace vigilon
