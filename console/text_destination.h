#pragma once
// The output rules shared by the screen, the printer and text files: every
// line the system writes is a sequence of these operations.

#include <string>
#include <string_view>

#include "console/numbers.h"

namespace vigilon {

class TextDestination {
 public:
  virtual ~TextDestination() = default;

  void WriteText(std::string_view text);
  void WriteNumber(Whole value);
  void WriteNumber(float value);
  void WriteNumber(double value, Precision precision);
  void WriteFixed(FixedFormat format, float value);
  void TabTo(int column);
  void NextZone();
  void EndLine();

  // Characters written since the last line end.
  virtual int LinePosition() const = 0;

 protected:
  // 80 for the screen and the printer, 0 for a text file (no limit).
  virtual int Width() const = 0;
  // Writes one character and keeps the line position.
  virtual void PutChar(unsigned char c) = 0;
  virtual void PutLineEnd() = 0;

 private:
  void WriteItem(std::string_view item);
  void PutText(std::string_view text);
};

}  // namespace vigilon
