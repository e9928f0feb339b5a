/*
 * Lays out a line for any destination, keeping no position of its own: it asks the subclass for
 * LinePosition and sends everything through PutText and PutLineEnd. Text and numbers go through
 * WriteItem, which may start a new line first, while fixed-format values and blanks go straight to
 * PutText. A width of 0 turns the fit rule off.
 */
#include "engine/text/text_destination.h"

#include <algorithm>

namespace vigilon {

namespace {
constexpr int kZoneWidth = 14;
constexpr int kTextFileTabWidth = 255;
}  // namespace

void TextDestination::PutText(std::string_view text) {
  for (char c : text) PutChar(static_cast<unsigned char>(c));
}

void TextDestination::PutBlanks(int count) {
  static constexpr std::string_view kBlanks = "                                ";
  while (count > 0) {
    const std::string_view run = kBlanks.substr(0, std::min<size_t>(static_cast<size_t>(count), kBlanks.size()));
    PutText(run);
    count -= static_cast<int>(run.size());
  }
}

// The fit rule, then the item whole.
void TextDestination::WriteItem(std::string_view item) {
  // At width 80 and position 75 an item of 5 characters stays and one of 6 starts a new line. At
  // position 0 no line end is added, however long the item is.
  const int width = Width();
  if (width > 0) {
    const int position = LinePosition();
    if (position > 0 && static_cast<int>(item.size()) > width - position) PutLineEnd();
  }
  PutText(item);
}

void TextDestination::WriteText(std::string_view text) { WriteItem(text); }

// A number and its trailing blank, as one item.
void TextDestination::WriteNumberText(char* text, size_t length) {
  // Writes one past the number's text, so the caller's buffer needs kNumberTextSize + 1
  // characters.
  text[length] = ' ';
  WriteItem(std::string_view(text, length + 1));
}

void TextDestination::WriteNumber(Whole value) {
  char text[kNumberTextSize + 1];
  WriteNumberText(text, NumberToText(value, text));
}

void TextDestination::WriteNumber(float value) {
  char text[kNumberTextSize + 1];
  WriteNumberText(text, NumberToText(value, text));
}

void TextDestination::WriteNumber(double value, Precision precision) {
  char text[kNumberTextSize + 1];
  WriteNumberText(text, NumberToText(value, precision, text));
}

void TextDestination::WriteFixed(FixedFormat format, float value) {
  char text[kNumberTextSize];
  PutText(std::string_view(text, FormatFixed(format, value, text)));
}

void TextDestination::WriteFixedAfterItemByItem(std::string_view gap, FixedFormat format, float value) {
  WriteText(gap);
  WriteFixed(format, value);
}

void TextDestination::TabTo(int column) {
  const int width = Width() > 0 ? Width() : kTextFileTabWidth;
  int target = column < 1 ? 0 : column - 1;
  // Columns past the width wrap: at width 80, column 85 gives target 84 % 80 = 4.
  target %= width;
  if (LinePosition() > target) PutLineEnd();
  PutBlanks(target - LinePosition());
}

void TextDestination::NextZone() {
  const int position = LinePosition();
  // From position 5 this is 9 blanks; from 14, already a zone start, it is a whole 14.
  const int blanks = kZoneWidth - position % kZoneWidth;
  // The next zone must fit whole: at width 80, position 55 goes on to 56, but from 56 only 24
  // characters remain where 28 are needed, so the line ends.
  if (Width() > 0 && Width() - position < blanks + kZoneWidth) {
    PutLineEnd();
    return;
  }
  PutBlanks(blanks);
}

void TextDestination::EndLine() { PutLineEnd(); }

}  // namespace vigilon
