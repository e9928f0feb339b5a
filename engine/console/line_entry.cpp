// Line entry: the prompt, typing with editing keys, and the text and number
// answer rules with their "Redo from start" refusal.

#include <algorithm>

#include "engine/console/console.h"
#include "engine/error_codes/basic_error.h"

namespace vigilon {

namespace {

constexpr size_t kMaxAnswer = 255;

enum class Refusal { None, Redo, Overflow };

bool IsTypable(const Key& key) { return key.character >= 32 && key.character != 127; }

}  // namespace

// Returns false when the line must be refused. Leading blanks and tabs are skipped, and a line
// with nothing else is accepted as an empty answer. Quotes keep commas and inner blanks; without
// them trailing blanks are cut and a comma refuses the line.
bool ParseTextAnswer(const std::string& line, std::string& answer) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) {
    answer.clear();
    return true;
  }
  if (line[start] == '"') {
    size_t close = line.find('"', start + 1);
    if (close == std::string::npos) {
      // A quote that is never closed takes the rest of the line as it stands, trailing blanks and
      // commas included.
      answer = line.substr(start + 1);
      return true;
    }
    // Only blanks may follow the closing quote, so "A,B" gives A,B but "A,B" x is refused.
    if (line.find_first_not_of(' ', close + 1) != std::string::npos) return false;
    answer = line.substr(start + 1, close - start - 1);
    return true;
  }
  std::string rest = line.substr(start);
  // The text starts with a character that is no blank, so the search finds one and the erase
  // position is at most the length.
  rest.erase(rest.find_last_not_of(' ') + 1);
  if (rest.find(',') != std::string::npos) return false;
  answer = rest;
  return true;
}

// Lets the user type an answer after the prompt, echoed at the cursor.
std::string Console::EditLine() {
  Screen& screen = screen_;
  std::string text;
  size_t caret = 0;
  size_t drawn = 0;  // characters shown on the screen for the answer
  const int startRow = screen.CursorRow();
  const int startColumn = screen.CursorColumn();
  const std::uint64_t startScrolls = screen.Scrolls();

  // Where the answer starts now (scrolling moves it up).
  auto origin = [&] { return startRow - static_cast<int>(screen.Scrolls() - startScrolls); };
  // Turns an index in the answer into a row and column across wrapped rows: with startColumn 79,
  // index 3 gives offset 81, one row below the origin in column 2.
  auto place = [&](size_t index) {
    int offset = startColumn - 1 + static_cast<int>(index);
    screen.MoveCursor(origin() + offset / Screen::kColumns, offset % Screen::kColumns + 1);
  };
  // Repaints the answer from an index on, then blanks what a longer answer left: going from 5
  // characters to 4 echoes one blank. Echoing may scroll the screen, so the caret is placed last,
  // from the origin as it is then.
  auto redraw = [&](size_t from) {
    place(from);
    for (size_t i = from; i < text.size(); ++i) screen.Echo(static_cast<unsigned char>(text[i]));
    for (size_t i = text.size(); i < drawn; ++i) screen.Echo(' ');
    drawn = text.size();
    place(caret);
  };

  Notify(WaitKind::Line);
  for (;;) {
    Key key = NextKey();
    if (key.Is(KeyChar::Enter)) break;
    if (IsTypable(key)) {
      if (text.size() >= kMaxAnswer) continue;
      text.insert(caret, 1, static_cast<char>(key.character));
      ++caret;
      redraw(caret - 1);
    } else if (key.Is(KeyChar::Backspace)) {
      if (caret == 0) continue;
      text.erase(--caret, 1);
      redraw(caret);
    } else if (key.IsScan(ScanCode::Delete)) {
      if (caret == text.size()) continue;
      text.erase(caret, 1);
      redraw(caret);
    } else if (key.IsScan(ScanCode::Left)) {
      if (caret > 0) place(--caret);
    } else if (key.IsScan(ScanCode::Right)) {
      if (caret < text.size()) place(++caret);
    } else if (key.IsScan(ScanCode::Home)) {
      place(caret = 0);
    } else if (key.IsScan(ScanCode::End)) {
      place(caret = text.size());
    } else if (key.Is(KeyChar::Escape)) {
      // drawn still holds the old length here, so redraw(0) blanks the whole old answer.
      text.clear();
      caret = 0;
      redraw(0);
    }
  }
  // Write the answer once more from its start so that the cursor ends after
  // it exactly as typing left it, then end the line.
  place(0);
  for (char c : text) screen.Echo(static_cast<unsigned char>(c));
  screen.EndLine();
  return text;
}

namespace {

// Prompts again until `interpret` gives Refusal::None; its value goes to the caller, and the value
// that comes with a refusal is dropped.
template <typename Interpret>
auto ReadAnswer(Screen& screen, const std::function<std::string()>& edit, Interpret interpret) {
  for (;;) {
    screen.WriteText("? ");
    std::string line = edit();
    auto [refusal, value] = interpret(line);
    if (refusal == Refusal::None) return value;
    screen.EndLine();
    if (refusal == Refusal::Overflow) {
      screen.WriteText("Overflow");
      screen.EndLine();
    }
    screen.WriteText("Redo from start");
    screen.EndLine();
  }
}

}  // namespace

std::string Console::ReadTextLine() {
  return ReadAnswer(
      screen_, [this] { return EditLine(); },
      [](const std::string& line) {
        std::string answer;
        bool ok = ParseTextAnswer(line, answer);
        return std::pair{ok ? Refusal::None : Refusal::Redo, answer};
      });
}

Whole Console::ReadWholeLine() {
  return ReadAnswer(
      screen_, [this] { return EditLine(); },
      [](const std::string& line) {
        double value = 0;
        if (!ParseNumberAnswer(line, value)) return std::pair{Refusal::Redo, Whole{0}};
        // A well-formed number that RoundToWhole cannot take is told as an overflow and asked for
        // again; the error does not leave line entry.
        try {
          return std::pair{Refusal::None, RoundToWhole(value)};
        } catch (const BasicError&) {
          return std::pair{Refusal::Overflow, Whole{0}};
        }
      });
}

float Console::ReadRealLine() {
  return ReadAnswer(
      screen_, [this] { return EditLine(); },
      [](const std::string& line) {
        double value = 0;
        if (!ParseNumberAnswer(line, value)) return std::pair{Refusal::Redo, 0.0f};
        // The answer is parsed in double precision and narrowed only here, where a value that does
        // not fit is refused in the same way.
        try {
          return std::pair{Refusal::None, ToSingle(value)};
        } catch (const BasicError&) {
          return std::pair{Refusal::Overflow, 0.0f};
        }
      });
}

}  // namespace vigilon
