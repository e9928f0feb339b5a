/*
 * Lays out items, tabs and zones for any destination, deciding from Width and LinePosition when to
 * end the line; PutChar moves the position, so no state is kept here.
 */
#include "console/text_destination.h"

namespace vigilon {

namespace {
constexpr int kZoneWidth = 14;
constexpr int kTextFileTabWidth = 255;
}  // namespace

void TextDestination::PutText(std::string_view text) {
  for (char c : text) PutChar(static_cast<unsigned char>(c));
}

// The fit rule, then the item whole.
void TextDestination::WriteItem(std::string_view item) {
  const int width = Width();
  // At position 75 of 80 an item of 5 fits and one of 6 starts a new line. At position 0 even an
  // overlong item is written where it is.
  const int position = LinePosition();
  if (width > 0 && position > 0 && static_cast<int>(item.size()) > width - position) PutLineEnd();
  PutText(item);
}

void TextDestination::WriteText(std::string_view text) { WriteItem(text); }

void TextDestination::WriteNumber(Whole value) { WriteItem(NumberToText(value) + " "); }

void TextDestination::WriteNumber(float value) { WriteItem(NumberToText(value) + " "); }

void TextDestination::WriteNumber(double value, Precision precision) {
  WriteItem(NumberToText(value, precision) + " ");
}

void TextDestination::WriteFixed(FixedFormat format, float value) { PutText(FormatFixed(format, value)); }

void TextDestination::TabTo(int column) {
  const int width = Width() > 0 ? Width() : kTextFileTabWidth;
  int target = column < 1 ? 0 : column - 1;
  // On a width of 80, column 85 wraps to target 4.
  target %= width;
  if (LinePosition() > target) PutLineEnd();
  while (LinePosition() < target) PutChar(' ');
}

void TextDestination::NextZone() {
  const int position = LinePosition();
  const int blanks = kZoneWidth - position % kZoneWidth;
  // From position 42 the next zone starts at 56; from 56 only 24 places remain, fewer than 28, so
  // the line ends.
  if (Width() > 0 && Width() - position < blanks + kZoneWidth) {
    PutLineEnd();
    return;
  }
  for (int i = 0; i < blanks; ++i) PutChar(' ');
}

void TextDestination::EndLine() { PutLineEnd(); }

}  // namespace vigilon
