#pragma once
// The field rules of text files, written once for any byte source: a file
// channel, or a file already held in memory. A source gives Peek(ahead),
// the byte `ahead` places on or kNoByte at the end (or at the end-of-file
// mark), Advance(), and LfLines(): whether the file's lines end in a line
// feed alone. That is so for a file with no carriage return at all before
// its end (one that went through a Unix tool); such a file is read with LF
// where the others have CR LF. Files with any CR are read by the rules alone.

#include <optional>
#include <string>
#include <string_view>

#include "console/basic_error.h"
#include "console/numbers.h"

namespace vigilon {

constexpr int kEndOfFileMark = 26;
constexpr int kNoByte = -1;

// Bytes in memory as a field source.
class MemoryBytes {
 public:
  explicit MemoryBytes(std::string_view bytes)
      : bytes_(bytes.substr(0, bytes.find(static_cast<char>(kEndOfFileMark)))), lfLines_(bytes_.find('\r') == bytes_.npos) {}
  bool LfLines() const { return lfLines_; }
  int Peek(size_t ahead = 0) const {
    return position_ + ahead < bytes_.size() ? static_cast<unsigned char>(bytes_[position_ + ahead]) : kNoByte;
  }
  void Advance() { ++position_; }
  // The bytes from the current place on, for the fast path of a field.
  std::string_view Rest() const { return bytes_.substr(position_); }
  void Skip(size_t count) { position_ += count; }

 private:
  std::string_view bytes_;
  bool lfLines_;
  size_t position_ = 0;
};

namespace field_rules {

template <typename Source>
void EndSeparator(Source& in) {
  while (in.Peek() == ' ') in.Advance();
  if (in.Peek() == ',') {
    in.Advance();
  } else if (in.Peek() == '\r') {
    in.Advance();
    if (in.Peek() == '\n') in.Advance();
  } else if (in.Peek() == '\n' && in.LfLines()) {
    in.Advance();
  }
}

}  // namespace field_rules

// The text-field rule. Error 62 when nothing but blanks is left.
// Removes leading tabs and blanks and trailing blanks of an unquoted field.
inline std::string_view TrimmedField(std::string_view field) {
  size_t first = 0;
  while (first < field.size() && (field[first] == '\t' || field[first] == ' ')) ++first;
  size_t last = field.size();
  while (last > first && field[last - 1] == ' ') --last;
  return field.substr(first, last - first);
}

// Bytes in memory: an unquoted field without line feeds or NULs inside (the
// common case by far) is taken whole, as a view. Otherwise nothing is taken.
inline std::optional<std::string_view> TakeWholeField(MemoryBytes& in) {
  std::string_view rest = in.Rest();
  if (rest.empty() || rest[0] == '"') return std::nullopt;
  const char lineEnd = in.LfLines() ? '\n' : '\r';
  size_t end = 0;
  while (end < rest.size() && rest[end] != ',' && rest[end] != '\r' && rest[end] != '\n' && rest[end] != 0) ++end;
  if (end < rest.size() && rest[end] != ',' && rest[end] != lineEnd) return std::nullopt;
  size_t used = end;
  if (end < rest.size()) {
    ++used;
    if (rest[end] == '\r' && used < rest.size() && rest[used] == '\n') ++used;
  }
  in.Skip(used);
  return TrimmedField(rest.substr(0, end));
}

template <typename Source>
std::string ReadTextFieldFrom(Source& in) {
  while (in.Peek() == ' ') in.Advance();
  if (in.Peek() == kNoByte) throw BasicError{ErrorCode::InputPastEnd};
  if constexpr (requires { in.Rest(); }) {
    if (auto whole = TakeWholeField(in)) return std::string(*whole);
  }
  std::string field;
  if (in.Peek() == '"') {
    in.Advance();
    int c;
    while ((c = in.Peek()) != kNoByte && c != '"') {
      field += static_cast<char>(c);
      in.Advance();
    }
    if (c == '"') in.Advance();
    field_rules::EndSeparator(in);
    return field;
  }
  const bool lfLines = in.LfLines();
  bool afterLineFeed = false;
  for (;;) {
    int c = in.Peek();
    if (c == kNoByte) break;
    in.Advance();
    if (c == ',') break;
    if (c == '\r' && !afterLineFeed) {
      if (in.Peek() == '\n') in.Advance();
      break;
    }
    if (c == '\n' && lfLines) break;
    afterLineFeed = c == '\n';
    if (c == '\n' || c == 0) continue;
    field += static_cast<char>(c);
  }
  return std::string(TrimmedField(field));
}

// The number-field rule: the field's text as it stands. Error 62 at the end.
template <typename Source>
std::string ReadNumberTextFrom(Source& in) {
  while (in.Peek() == ' ') in.Advance();
  if (in.Peek() == kNoByte) throw BasicError{ErrorCode::InputPastEnd};
  std::string field;
  const int lineEnd = in.LfLines() ? '\n' : '\r';
  for (int c; (c = in.Peek()) != kNoByte && c != ' ' && c != ',' && c != lineEnd;) {
    field += static_cast<char>(c);
    in.Advance();
  }
  field_rules::EndSeparator(in);
  return field;
}

// The number-field rule, by the text-to-number rule. Error 62 at the end.
template <typename Source>
double ReadNumberFieldFrom(Source& in) {
  return TextToNumber(ReadNumberTextFrom(in));
}

// At the end when the next byte is the end-of-file mark or there is none,
// or when only blanks are left before that: blanks alone can never be read
// as a field, and a caller waiting for the end would wait for ever.
template <typename Source>
bool AtEndFrom(Source& in) {
  size_t ahead = 0;
  while (in.Peek(ahead) == ' ') ++ahead;
  return in.Peek(ahead) == kNoByte;
}

}  // namespace vigilon

namespace vigilon {

// The next text field of bytes in memory, without a copy where it can be
// taken whole; otherwise it is built in `scratch`.
inline std::string_view ReadTextFieldView(MemoryBytes& in, std::string& scratch) {
  while (in.Peek() == ' ') in.Advance();
  if (in.Peek() == kNoByte) throw BasicError{ErrorCode::InputPastEnd};
  if (auto whole = TakeWholeField(in)) return *whole;
  scratch = ReadTextFieldFrom(in);
  return scratch;
}

}  // namespace vigilon
