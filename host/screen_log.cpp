/*
 * Turns a screen into plain text for a log. Each wait appends one numbered block: a header with
 * the wait kind and cursor position, then the rows of text, then the rows of colour letters. Both
 * renderings walk the cells by 1-based row and column and trim each row on its own.
 */
#include "host/screen_log.h"

#include "engine/text/charset.h"

namespace vigilon {

namespace {

char ColourLetter(Colours colours) {
  if (colours == Colour::White) return '.';
  if (colours == Colour::BrightWhite) return 'H';
  if (colours == Colour::BlackOnWhite) return 'R';
  if (colours == Colour::Blinking) return 'F';
  return '?';
}

const char* WaitName(WaitKind kind) {
  switch (kind) {
    case WaitKind::Line:
      return "line";
    case WaitKind::Key:
      return "key";
    case WaitKind::Poll:
      return "poll";
    case WaitKind::End:
      return "end";
  }
  return "end";
}

}  // namespace

std::string ScreenText(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= Screen::kRows; ++row) {
    std::string line;
    for (int column = 1; column <= Screen::kColumns; ++column) {
      char utf8[4];
      char* end = utf8;
      AppendUtf8(PcToUnicode(screen.At(row, column).character), end);
      line.append(utf8, end);
    }
    // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole row is
    // erased and just its newline remains.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}

std::string ScreenColours(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= Screen::kRows; ++row) {
    std::string line;
    for (int column = 1; column <= Screen::kColumns; ++column) line += ColourLetter(screen.At(row, column).colours);
    line.erase(line.find_last_not_of('.') + 1);
    text += line + "\n";
  }
  return text;
}

bool ScreenLog::Open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "a");
  return file_ != nullptr;
}

ScreenLog::~ScreenLog() {
  if (file_) std::fclose(file_);
}

void ScreenLog::BeforeWait(const Screen& screen, WaitKind kind) {
  if (!file_) return;
  std::string block = "@@ screen " + std::to_string(++count_) + " wait=" + WaitName(kind) +
                      " cursor=" + std::to_string(screen.CursorRow()) + "," + std::to_string(screen.CursorColumn()) +
                      "\n" + ScreenText(screen) + "@@ colours\n" + ScreenColours(screen);
  // Flushing each block puts it in the file before the wait starts. One failed write leaves
  // healthy_ false for good, even if later blocks succeed.
  if (std::fwrite(block.data(), 1, block.size(), file_) != block.size() || std::fflush(file_) != 0) healthy_ = false;
}

}  // namespace vigilon
