#pragma once
// The field rules of text files, written once for any byte source: a file
// channel, or a file already held in memory. A source gives Peek(ahead),
// the byte `ahead` places on or kNoByte at the end (or at the end-of-file
// mark), Advance(), and LfLines(): whether the file's lines end in a line
// feed alone. That is so for a file with no carriage return at all before
// its end (one that went through a Unix tool); such a file is read with LF
// where the others have CR LF. Files with any CR are read by the rules alone.

#include <bit>
#include <cstdint>
#include <cstring>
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
  std::string_view Buffered() const { return Rest(); }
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

inline bool EndsNumberField(char c) { return c == ' ' || c == ',' || c == '\r' || c == kEndOfFileMark; }

// The text-to-number rule on the text of a number field. Plain digits, what
// data files hold by far the most, need not go through the general scan:
// up to 15 of them their value is exact, as the scan gives it.
struct PlainDigits {
  std::uint64_t value = 0;
  bool plain = true;  // nothing but digits so far
  // Takes a digit and gives true; gives false for any other character.
  bool TakeDigit(char c) {
    const unsigned digit = static_cast<unsigned char>(c) - static_cast<unsigned>('0');
    if (digit > 9) return false;
    value = value * 10 + digit;
    return true;
  }
  void Take(char c) { plain = TakeDigit(c) && plain; }
  double Of(std::string_view field) const {
    return plain && !field.empty() && field.size() <= 15 ? static_cast<double>(value) : TextToNumber(field);
  }
};

namespace field_rules {

// The digits at the start of eight bytes, all at once and without a branch
// per digit: how many (0 to 7) come before the first byte that is not a
// digit, their value, and the bytes after them (the first in the lowest
// byte); 0 when all eight are digits.
inline size_t LeadingDigitsOfEight(const char* bytes, std::uint64_t& value, std::uint64_t& following) {
  std::uint64_t chunk;
  std::memcpy(&chunk, bytes, 8);
  if constexpr (std::endian::native != std::endian::little) chunk = __builtin_bswap64(chunk);
  // Each byte minus '0': a digit becomes 0 to 9. A byte above 9 then has its
  // top bit set in x + 0x76 or in x itself. A carry out of a byte that is not
  // a digit can only mark bytes after it, and only the first mark counts.
  const std::uint64_t x = chunk ^ 0x3030303030303030ull;
  const std::uint64_t others = (x | (x + 0x7676767676767676ull)) & 0x8080808080808080ull;
  if (others == 0) return 0;
  const int count = std::countr_zero(others) / 8;
  if (count == 0) return 0;
  following = chunk >> (8 * count);
  // The digits moved to the top, zeros (leading zero digits) below them;
  // then pairs, fours and eights of digits combined by multiplication.
  std::uint64_t v = x << (64 - 8 * count);
  v = v * 10 + (v >> 8);
  v = ((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
       ((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >> 32;
  value = static_cast<std::uint32_t>(v);
  return static_cast<size_t>(count);
}

// The number-field rule for a field whose blanks, text and separator all lie
// within the bytes at hand: read where it stands. Gives false, having taken
// nothing, for any other field.
inline bool TakeNumberFieldInPlace(std::string_view rest, double& value, size_t& used) {
  const char* const first = rest.data();
  const char* const last = first + rest.size();
  const char* p = first;
  while (p < last && *p == ' ') ++p;
  const char* const start = p;
  if (p == last || *p == kEndOfFileMark) return false;
  PlainDigits digits;
  size_t eight = 0;
  std::uint64_t following = 0;
  if (last - p >= 8) eight = LeadingDigitsOfEight(p, digits.value, following);
  // The usual field, digits and then CR LF, seen whole in the eight bytes:
  // the next field's place follows from them alone.
  if (eight > 0 && eight <= 6 && (following & 0xffff) == 0x0a0d) {
    used = static_cast<size_t>(p - first) + eight + 2;
    value = static_cast<double>(digits.value);
    return true;
  }
  if (eight > 0 && EndsNumberField(static_cast<char>(following))) {
    p += eight;
  } else {
    for (; p < last; ++p) {
      if (digits.TakeDigit(*p)) continue;
      if (EndsNumberField(*p)) break;
      digits.plain = false;
    }
  }
  const char* const end = p;
  while (p < last && *p == ' ') ++p;
  if (p + 1 >= last) return false;  // the separator may go on beyond
  if (*p == ',') {
    ++p;
  } else if (*p == '\r') {
    p += p[1] == '\n' ? 2 : 1;
  }
  used = static_cast<size_t>(p - first);
  value = digits.Of(std::string_view(start, static_cast<size_t>(end - start)));
  return true;
}

template <typename Source>
[[gnu::noinline]] double ReadNumberFieldByteByByte(Source& in) {
  const std::string field = ReadNumberTextFrom(in);
  PlainDigits digits;
  for (char c : field) digits.Take(c);
  return digits.Of(field);
}

}  // namespace field_rules

// The number-field rule, by the text-to-number rule. Error 62 at the end.
// The fast path knows CR LF lines only; a file of LF lines takes the general
// path.
template <typename Source>
double ReadNumberFieldFrom(Source& in) {
  if constexpr (requires { in.Buffered(); }) {
    double value;
    size_t used;
    if (!in.LfLines() && field_rules::TakeNumberFieldInPlace(in.Buffered(), value, used)) {
      in.Skip(used);
      return value;
    }
  }
  return field_rules::ReadNumberFieldByteByByte(in);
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
