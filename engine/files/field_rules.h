#pragma once
// The field rules of text files, written once for any byte source: a file
// channel, or a file already held in memory. A source gives Peek(ahead),
// the byte `ahead` places on or kNoByte at the end (or at the end-of-file
// mark), Advance(), and LfLines(): whether the file's lines end in a line
// feed alone. That is so for a file with no carriage return at all before
// its end (one that went through a Unix tool); such a file is read with LF
// where the others have CR LF. Files with any CR are read by the rules alone.

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "engine/error_codes/basic_error.h"
#include "engine/numbers/numbers.h"

namespace vigilon {

constexpr int kEndOfFileMark = 26;
constexpr int kNoByte = -1;

// Bytes in memory as a field source.
class MemoryBytes {
 public:
  explicit MemoryBytes(std::string_view bytes)
      : bytes_(bytes.substr(0, bytes.find(static_cast<char>(kEndOfFileMark)))),
        lfLines_(bytes_.find('\r') == bytes_.npos) {}
  // A part of a file whose line ends the file's opening decided.
  MemoryBytes(std::string_view bytes, bool lfLines)
      : bytes_(bytes.substr(0, bytes.find(static_cast<char>(kEndOfFileMark)))), lfLines_(lfLines) {}
  bool LfLines() const { return lfLines_; }
  int Peek(size_t ahead = 0) const {
    return position_ + ahead < bytes_.size() ? static_cast<unsigned char>(bytes_[position_ + ahead]) : kNoByte;
  }
  void Advance() { ++position_; }
  // The bytes from the current place on, for the fast path of a field.
  std::string_view Rest() const { return bytes_.substr(position_); }
  std::string_view Buffered() const { return Rest(); }
  void Skip(size_t count) { position_ += count; }
  size_t Taken() const { return position_; }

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

// Removes leading tabs and blanks and trailing blanks of an unquoted field.
inline std::string_view TrimmedField(std::string_view field) {
  size_t first = 0;
  while (first < field.size() && (field[first] == '\t' || field[first] == ' ')) ++first;
  size_t last = field.size();
  while (last > first && field[last - 1] == ' ') --last;
  return field.substr(first, last - first);
}

// How much of a text field a reader keeps: all of it (the default), or,
// of a field longer than head + tail characters, its first `head` and its
// last `tail` characters joined, for a reader that looks at nothing between
// them. The field is then never held whole, however long it is.
struct TextFieldKeep {
  size_t head = std::string::npos;
  size_t tail = 0;
  bool Whole() const { return head == std::string::npos; }
  size_t Kept() const { return head + tail; }
};

namespace field_rules {

// A byte that an unquoted text field takes as it is: not a comma, carriage
// return or line feed (which may end it), not a byte 0 (dropped) and not the
// end-of-file mark.
inline bool IsPlainFieldByte(char c) {
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    plain.fill(true);
    for (unsigned char special : {',', '\r', '\n', '\0', static_cast<char>(kEndOfFileMark)}) plain[special] = false;
    return plain;
  }();
  return kPlain[static_cast<unsigned char>(c)];
}

// Where the run of bytes 0 that starts at `from` ends, eight at a time.
inline size_t ZerosFrom(std::string_view bytes, size_t from) {
  for (std::uint64_t eight; from + 8 <= bytes.size(); from += 8) {
    std::memcpy(&eight, bytes.data() + from, 8);
    if (eight != 0) break;
  }
  while (from < bytes.size() && bytes[from] == 0) ++from;
  return from;
}

// A field being read is made short again once it is this far beyond what is
// kept, so that it is cut a few thousand characters at a time.
constexpr size_t kCutSlack = 4096;

inline size_t CutAt(TextFieldKeep keep) { return keep.Whole() ? std::string::npos : 2 * keep.Kept() + kCutSlack; }

// The field as kept: whole, or its head and tail.
inline std::string KeptOf(std::string_view field, TextFieldKeep keep) {
  if (keep.Whole() || field.size() <= keep.Kept()) return std::string(field);
  std::string kept(field.substr(0, keep.head));
  kept += field.substr(field.size() - keep.tail);
  return kept;
}

// A quoted field read so far, cut to its head and tail: what follows only
// moves the tail on.
inline void CutQuoted(std::string& field, TextFieldKeep keep) { field = KeptOf(field, keep); }

// An unquoted field read so far (leading tabs and blanks and trailing blanks
// not yet removed), cut so that the rest of the field gives the same kept
// text: the leading tabs and blanks go, the text between them and the
// trailing blanks is cut to its head and tail when it is longer, and of the
// trailing blanks (inside the field if more text follows) no more are kept
// than head and tail could show.
inline void CutUnquoted(std::string& field, TextFieldKeep keep) {
  const size_t first = field.find_first_not_of("\t ");
  if (first == std::string::npos) {
    field.clear();
    return;
  }
  const size_t last = field.find_last_not_of(' ') + 1;
  const size_t blanks = std::min(field.size() - last, keep.Kept());
  std::string cut = KeptOf(std::string_view(field).substr(first, last - first), keep);
  cut.append(blanks, ' ');
  field = std::move(cut);
}

}  // namespace field_rules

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

// The text-field rule. Error 62 when nothing but blanks is left. `keep`
// says how much of a long field is kept (all of it by default).
template <typename Source>
std::string ReadTextFieldFrom(Source& in, TextFieldKeep keep = {}) {
  while (in.Peek() == ' ') in.Advance();
  if (in.Peek() == kNoByte) throw BasicError{ErrorCode::InputPastEnd};
  if constexpr (requires { in.Rest(); }) {
    if (auto whole = TakeWholeField(in)) return field_rules::KeptOf(*whole, keep);
  }
  const size_t cutAt = field_rules::CutAt(keep);
  std::string field;
  if (in.Peek() == '"') {
    in.Advance();
    int c;
    while ((c = in.Peek()) != kNoByte && c != '"') {
      field += static_cast<char>(c);
      in.Advance();
      if (field.size() >= cutAt) [[unlikely]]
        field_rules::CutQuoted(field, keep);
    }
    if (c == '"') in.Advance();
    field_rules::EndSeparator(in);
    if (!keep.Whole() && field.size() > keep.Kept()) field = field_rules::KeptOf(field, keep);
    return field;
  }
  const bool lfLines = in.LfLines();
  bool afterLineFeed = false;
  for (;;) {
    if constexpr (requires { in.Buffered(); }) {
      // The bytes at hand that go into the field as they are, and then the
      // bytes 0 that are dropped, a run at a time.
      const std::string_view ahead = in.Buffered();
      size_t taken = 0;
      while (taken < ahead.size() && field_rules::IsPlainFieldByte(ahead[taken])) ++taken;
      size_t dropped = field_rules::ZerosFrom(ahead, taken);
      if (dropped > 0) {
        field.append(ahead.data(), taken);
        in.Skip(dropped);
        afterLineFeed = false;
        if (field.size() >= cutAt) [[unlikely]]
          field_rules::CutUnquoted(field, keep);
        continue;
      }
    }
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
    if (field.size() >= cutAt) [[unlikely]]
      field_rules::CutUnquoted(field, keep);
  }
  return field_rules::KeptOf(TrimmedField(field), keep);
}

// A number field's text is held as it stands up to this many characters.
constexpr size_t kNumberTextKept = 4096;

namespace field_rules {

// The text of a number field longer than kNumberTextKept characters, taken
// a character at a time and never held whole. What it gives in its place is
// a text of at most a few thousand characters that the text-to-number rule
// reads as the same value and that is, as the field is, a number as it
// stands or not (every character of it part of the number), with letters or
// without:
// - when the number ends within the first kNumberTextKept characters (the
//   rule reads nothing after that), those characters, and the field's first
//   letter when they hold none;
// - otherwise the number written shorter: its sign and its significant
//   digits, the first 800 of them and a 1 for any further ones that are not
//   0 (enough to round to the same double), placed in plain form by the
//   exponent; beyond 10^400 a 1 and 400 zeros, below 10^-400 a 0 (a value
//   out of double range either way). A hexadecimal or octal number is &H or
//   &O and its first 400 digits after its leading zeros (the value is far out
//   of range long before). A field that is not a number as it stands gets
//   its first letter, if it has one, and "..." after that.
class LongNumberText {
 public:
  // `head`: the first kNumberTextKept characters of the field.
  explicit LongNumberText(std::string head) : head_(std::move(head)) {
    for (char c : head_) Take(c);
  }

  void Take(char c) {
    const std::uint64_t at = taken_++;
    if (std::isalpha(static_cast<unsigned char>(c))) {
      if (!letter_) firstLetter_ = c;
      letter_ = true;
      headLetter_ = headLetter_ || at < kNumberTextKept;
    }
    // Skipped anywhere by the rule.
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      skipped_ = true;
      return;
    }
    if (phase_ != Phase::Done && !Continues(c)) {
      phase_ = Phase::Done;
      stoppedAt_ = at;
    }
  }

  std::string Text() const {
    if (stoppedAt_ < kNumberTextKept) {
      std::string text = head_;
      if (letter_ && !headLetter_) text += firstLetter_;
      return text;
    }
    std::string text;
    if (radix_) {
      text = '&';
      text += radix_;
      text += significant_;
      return text;
    }
    if (!digits_) {
      text = "0";  // no digits: 0, whatever the sign
    } else if (significant_.empty()) {
      text = negative_ ? "-0" : "0";  // -0 is a value of its own
    } else {
      if (negative_) text = '-';
      const std::int64_t exponent = place_ + (negativeExponent_ ? -exponent_ : exponent_);
      const std::int64_t size = static_cast<std::int64_t>(significant_.size());
      if (exponent > kPlainLimit) {
        text += '1';
        text.append(kPlainLimit, '0');
      } else if (exponent < -kPlainLimit) {
        text += '0';
      } else if (exponent <= 0) {
        text += '.';
        text.append(static_cast<size_t>(-exponent), '0');
        text += significant_;
        if (sticky_) text += '1';
      } else if (exponent >= size) {
        text += significant_;  // all of the digits there are: no further ones
        text.append(static_cast<size_t>(exponent - size), '0');
      } else {
        text.append(significant_, 0, static_cast<size_t>(exponent));
        text += '.';
        text.append(significant_, static_cast<size_t>(exponent));
        if (sticky_) text += '1';
      }
    }
    if (!digits_ || skipped_ || stoppedAt_ != kNotStopped || phase_ == Phase::ExponentLetter ||
        phase_ == Phase::ExponentSign) {
      if (letter_) text += firstLetter_;
      text += "...";
    }
    return text;
  }

 private:
  enum class Phase { Start, Ampersand, Radix, Whole, Fraction, ExponentLetter, ExponentSign, ExponentDigits, Done };
  static constexpr std::uint64_t kNotStopped = ~std::uint64_t{0};
  static constexpr size_t kSignificant = 800;
  static constexpr size_t kRadixDigits = 400;
  static constexpr std::int64_t kPlainLimit = 400;
  static constexpr std::int64_t kExponentLimit = 1'000'000'000'000'000;  // far beyond any file's length

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static bool IsExponentLetter(char c) { return (c | 0x20) == 'e' || (c | 0x20) == 'd'; }

  // Whether `c` goes on with the number, as the text-to-number rule scans
  // it; if so it is taken into the number.
  bool Continues(char c) {
    switch (phase_) {
      case Phase::Start:
        if (c == '&') {
          phase_ = Phase::Ampersand;
        } else if (c == '+' || c == '-') {
          negative_ = c == '-';
          phase_ = Phase::Whole;
        } else if (c == '.') {
          phase_ = Phase::Fraction;
        } else if (IsDigit(c)) {
          phase_ = Phase::Whole;
          WholeDigit(c);
        } else {
          return false;
        }
        return true;
      case Phase::Ampersand:
        // &H and &O begin a hexadecimal or octal number; & and anything else
        // is no number at all.
        if ((c | 0x20) != 'h' && (c | 0x20) != 'o') return false;
        radix_ = c;
        phase_ = Phase::Radix;
        return true;
      case Phase::Radix: {
        const char lower = static_cast<char>(c | 0x20);
        const bool digit = (radix_ | 0x20) == 'h' ? IsDigit(c) || (lower >= 'a' && lower <= 'f') : c >= '0' && c <= '7';
        if (!digit) return false;
        if (significant_.empty() && c == '0') return true;  // leading zeros add nothing
        if (significant_.size() < kRadixDigits) significant_ += c;
        return true;
      }
      case Phase::Whole:
      case Phase::Fraction:
        if (IsDigit(c)) {
          phase_ == Phase::Whole ? WholeDigit(c) : FractionDigit(c);
          return true;
        }
        if (c == '.' && phase_ == Phase::Whole) {
          phase_ = Phase::Fraction;
          return true;
        }
        // An exponent only after digits; after a sign or a point alone the
        // number has ended.
        if (!digits_ || !IsExponentLetter(c)) return false;
        phase_ = Phase::ExponentLetter;
        return true;
      case Phase::ExponentLetter:
        if (c == '+' || c == '-') {
          negativeExponent_ = c == '-';
          phase_ = Phase::ExponentSign;
          return true;
        }
        [[fallthrough]];
      case Phase::ExponentSign:
      case Phase::ExponentDigits:
        if (!IsDigit(c)) return false;
        phase_ = Phase::ExponentDigits;
        exponent_ = std::min<std::int64_t>(exponent_ * 10 + (c - '0'), kExponentLimit);
        return true;
      case Phase::Done:
        break;
    }
    return false;
  }

  void WholeDigit(char c) {
    digits_ = true;
    if (significant_.empty() && c == '0') return;
    ++place_;
    Significant(c);
  }
  void FractionDigit(char c) {
    digits_ = true;
    if (significant_.empty() && c == '0') {
      --place_;
      return;
    }
    Significant(c);
  }
  void Significant(char c) {
    if (significant_.size() < kSignificant) {
      significant_ += c;
    } else if (c != '0') {
      sticky_ = true;
    }
  }

  std::string head_;
  std::uint64_t taken_ = 0;
  std::uint64_t stoppedAt_ = kNotStopped;  // the character the number stops at
  Phase phase_ = Phase::Start;
  bool skipped_ = false;  // a blank, tab, line feed or carriage return in the field
  bool letter_ = false, headLetter_ = false;
  char firstLetter_ = 0;
  char radix_ = 0;  // the H or O of a hexadecimal or octal number
  bool negative_ = false, digits_ = false, sticky_ = false;
  std::string significant_;  // from the first digit that is not 0
  std::int64_t place_ = 0;   // the power of ten of the point before the significant digits
  bool negativeExponent_ = false;
  std::int64_t exponent_ = 0;
};

template <typename Source>
[[gnu::noinline]] std::string ReadLongNumberText(Source& in, std::string head, int lineEnd) {
  LongNumberText number(std::move(head));
  for (int c; (c = in.Peek()) != kNoByte && c != ' ' && c != ',' && c != lineEnd;) {
    number.Take(static_cast<char>(c));
    in.Advance();
  }
  EndSeparator(in);
  return number.Text();
}

}  // namespace field_rules

// The number-field rule: the field's text as it stands, or of a field of
// more than kNumberTextKept characters a shorter text of the same meaning.
// Error 62 at the end.
template <typename Source>
std::string ReadNumberTextFrom(Source& in) {
  while (in.Peek() == ' ') in.Advance();
  if (in.Peek() == kNoByte) throw BasicError{ErrorCode::InputPastEnd};
  std::string field;
  const int lineEnd = in.LfLines() ? '\n' : '\r';
  for (int c; (c = in.Peek()) != kNoByte && c != ' ' && c != ',' && c != lineEnd;) {
    if (field.size() == kNumberTextKept) [[unlikely]]
      return field_rules::ReadLongNumberText(in, std::move(field), lineEnd);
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
       ((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >>
      32;
  value = static_cast<std::uint32_t>(v);
  return static_cast<size_t>(count);
}

// The number-field rule for a field whose blanks, text and separator all lie
// within the bytes at hand: read where it stands. Gives false, having taken
// nothing, for any other field.
// `plain`, when given, says whether the field was digits alone ended by a
// line end or a comma: a field as data files hold them, nothing to look at.
inline bool TakeNumberFieldInPlace(std::string_view rest, double& value, size_t& used, bool* plain = nullptr) {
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
    if (plain) *plain = true;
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
  bool ended = false;               // by a comma or CR LF, not by a blank with more on the line
  if (*p == ',') {
    ++p;
    ended = true;
  } else if (*p == '\r') {
    ended = p[1] == '\n';
    p += ended ? 2 : 1;
  }
  if (plain) *plain = ended && digits.plain && end > start;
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

// Walks the text field that starts here as the text-field rule reads it,
// by looking ahead alone: nothing is read. Each character the field holds
// (after its leading blanks and tabs; NUL bytes and line feeds within a CR
// LF file dropped, as the rule drops them) goes to take(c, quoted) until it
// gives false. At most kFieldLookAhead bytes are looked at. False when no
// field is left.
constexpr size_t kFieldLookAhead = 64 * 1024;
template <typename Source, typename Take>
bool WalkTextFieldAhead(Source& in, Take&& take) {
  size_t ahead = 0;
  while (in.Peek(ahead) == ' ')
    if (++ahead >= kFieldLookAhead) return false;
  int c = in.Peek(ahead);
  if (c == kNoByte) return false;
  if (c == '"') {
    for (++ahead; ahead < kFieldLookAhead && (c = in.Peek(ahead)) != kNoByte && c != '"'; ++ahead)
      if (!take(static_cast<char>(c), true)) break;
    return true;
  }
  const bool lfLines = in.LfLines();
  bool afterLineFeed = false, begun = false;
  for (; ahead < kFieldLookAhead; ++ahead) {
    c = in.Peek(ahead);
    if (c == kNoByte || c == ',') break;
    if (c == '\r' && !afterLineFeed) break;
    if (c == '\n' && lfLines) break;
    afterLineFeed = c == '\n';
    if (c == '\n' || c == 0) continue;
    if (!begun && (c == ' ' || c == '\t')) continue;
    begun = true;
    if (!take(static_cast<char>(c), false)) break;
  }
  return true;
}

// Whether the text field that starts here holds at least `length`
// characters (trailing blanks of an unquoted one not counted); a field that
// has not reached them within kFieldLookAhead bytes counts as shorter.
template <typename Source>
bool TextFieldAheadHolds(Source& in, size_t length) {
  size_t counted = 0, held = 0;  // held: characters up to the last that counts
  bool holds = false;
  WalkTextFieldAhead(in, [&](char c, bool quoted) {
    ++counted;
    if (quoted || c != ' ') held = counted;
    holds = held >= length;
    return !holds;
  });
  return holds;
}

// The text of the text field that starts here when it holds fewer than
// `length` characters; nothing when it holds more, or no field is left.
template <typename Source>
std::optional<std::string> ShortTextFieldAhead(Source& in, size_t length) {
  std::string text;
  size_t held = 0;
  bool holds = false;
  if (!WalkTextFieldAhead(in, [&](char c, bool quoted) {
        text += c;
        if (quoted || c != ' ') held = text.size();
        holds = held >= length;
        return !holds;
      }))
    return std::nullopt;
  if (holds) return std::nullopt;
  text.resize(held);
  return text;
}

// The line that starts here when it reads as a session header (at least
// 10 characters before its line end or a comma, letters among them), its
// first 40 characters; nothing otherwise. For a value field at the start of
// a line: a header where a value was due means the record is out of step.
template <typename Source>
std::optional<std::string> HeaderLineAhead(Source& in) {
  constexpr size_t kLooked = 256;
  std::string line;
  bool letter = false;
  size_t held = 0;  // characters up to the last one that is no blank
  for (size_t ahead = 0; ahead < kLooked; ++ahead) {
    const int c = in.Peek(ahead);
    if (c == kNoByte || c == ',' || c == '\r' || c == '\n') break;
    if (c == 0 || (line.empty() && (c == ' ' || c == '\t'))) continue;
    line += static_cast<char>(c);
    if (c != ' ') held = line.size();
    letter = letter || std::isalpha(c);
  }
  if (held < 10 || !letter) return std::nullopt;
  line.resize(std::min<size_t>(held, 40));
  return line;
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
