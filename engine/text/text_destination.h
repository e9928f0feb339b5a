#pragma once
// The output rules shared by the screen, the printer and text files: every
// line the system writes is a sequence of these operations.

#include <cstring>
#include <string>
#include <string_view>

#include "engine/numbers/numbers.h"

namespace vigilon {

class TextDestination {
 public:
  // 80 for the screen and the printer, 0 for a text file (no limit).
  explicit TextDestination(int width) : width_(width) {}
  virtual ~TextDestination() = default;

  void WriteText(std::string_view text);
  void WriteNumber(Whole value);
  void WriteNumber(float value);
  void WriteNumber(double value, Precision precision);
  void WriteFixed(FixedFormat format, float value);
  // WriteText (gap), then WriteFixed: a column of a table. Where no rule can
  // act between the two (a destination without a width) they go as one,
  // formatted straight into the destination's buffer when it has room.
  void WriteFixedAfter(std::string_view gap, FixedFormat format, float value) {
    if (width_ == 0 && gap.size() <= kLongestGap) {
      if (char* room = Room(kLongestGap + kNumberTextSize)) {
        std::memcpy(room, gap.data(), gap.size());
        Took(gap.size() + FormatFixed(format, value, room + gap.size()));
        return;
      }
    }
    WriteFixedAfterItemByItem(gap, format, value);
  }
  // WriteFixedAfter for each of `count` values, formatted as one piece
  // where it can be.
  void WriteFixedRowAfter(std::string_view gap, FixedFormat format, const float* values, size_t count) {
    if (width_ == 0 && gap.size() <= kLongestGap) {
      if (char* room = Room(count * (kLongestGap + kNumberTextSize))) {
        Took(FormatFixedRow(gap, format, values, count, room));
        return;
      }
    }
    for (size_t i = 0; i < count; ++i) WriteFixedAfter(gap, format, values[i]);
  }
  void TabTo(int column);
  void NextZone();
  void EndLine();

  // Characters written since the last line end.
  virtual int LinePosition() const = 0;
  // A whole part (a session's report) ends here; a file counts how many of
  // its parts reached the disk whole.
  virtual void MarkWholePart() {}

 protected:
  int Width() const { return width_; }
  // Writes one character and keeps the line position.
  virtual void PutChar(unsigned char c) = 0;
  // Writes the characters one by one; a destination that can take them at
  // once, with the same effect, does so.
  virtual void PutText(std::string_view text);
  virtual void PutLineEnd() = 0;
  // A destination that keeps its bytes in memory may let an item be written
  // straight into its buffer: room for `size` bytes, or nullptr. Took then
  // takes the bytes written there as PutText would have taken them.
  virtual char* Room(size_t) { return nullptr; }
  virtual void Took(size_t) {}

 private:
  static constexpr size_t kLongestGap = 8;
  void WriteFixedAfterItemByItem(std::string_view gap, FixedFormat format, float value);
  void WriteItem(std::string_view item);
  void WriteNumberText(char* text, size_t length);
  void PutBlanks(int count);

  const int width_;
};

}  // namespace vigilon
