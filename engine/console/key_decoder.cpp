/*
 * Takes whole keys off the front of a byte queue that Feed fills in pieces of any size. Next looks
 * at the first byte and hands ESC and UTF-8 lead bytes to a decoder of their own. Both leave the
 * queue untouched while they wait for more bytes, so a later call starts again from the same lead
 * byte. A complete sequence or character that gives no key is removed, and the decoder goes back
 * to Next for what follows.
 */
#include "engine/console/key_decoder.h"

#include <cstdlib>
#include <string>

#include "engine/text/charset.h"

namespace vigilon {

namespace {

constexpr unsigned char kCtrlC = 3;
constexpr unsigned char kDeleteByte = 127;

DecodedKey Plain(std::uint8_t c) { return DecodedKey{DecodedKey::Kind::Key, Key::Char(c)}; }
DecodedKey Scan(std::uint8_t s) { return DecodedKey{DecodedKey::Kind::Key, Key::Extended(s)}; }

// ESC [ <number> ~ sequences.
std::optional<std::uint8_t> TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return ScanCode::Home;
    case 2:
      return ScanCode::Insert;
    case 3:
      return ScanCode::Delete;
    case 4:
    case 8:
      return ScanCode::End;
    case 5:
      return ScanCode::PageUp;
    case 6:
      return ScanCode::PageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<std::uint8_t>(ScanCode::F1 + number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      // The numbers skip 16, so the offset grows by one: 15 gives 59 + 4 = 63 above, and 17 gives
      // 59 + 5 = 64 here.
      return static_cast<std::uint8_t>(ScanCode::F1 + number - 12);
    case 23:
      return ScanCode::F11;
    case 24:
      return ScanCode::F12;
    default:
      return std::nullopt;
  }
}

// ESC [ <letter> and ESC O <letter> sequences.
std::optional<std::uint8_t> LetterKey(unsigned char letter) {
  switch (letter) {
    case 'A':
      return ScanCode::Up;
    case 'B':
      return ScanCode::Down;
    case 'C':
      return ScanCode::Right;
    case 'D':
      return ScanCode::Left;
    case 'H':
      return ScanCode::Home;
    case 'F':
      return ScanCode::End;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<std::uint8_t>(ScanCode::F1 + letter - 'P');
    default:
      return std::nullopt;
  }
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  for (char c : bytes) bytes_.push_back(static_cast<unsigned char>(c));
}

std::optional<DecodedKey> KeyDecoder::Next(bool moreMayFollow) {
  while (!bytes_.empty()) {
    unsigned char b = bytes_.front();
    // The flag lasts for one byte: CR LF gives one Enter, but CR, x, LF gives Enter, x and a
    // second Enter. The LF may arrive in a later Feed.
    if (dropLineFeed_) {
      dropLineFeed_ = false;
      if (b == '\n') {
        bytes_.pop_front();
        continue;
      }
    }
    if (b == 0x1B) return DecodeEscape(moreMayFollow);
    if (b >= 0xC0) return DecodeUtf8(moreMayFollow);
    bytes_.pop_front();
    if (b == kCtrlC) return DecodedKey{DecodedKey::Kind::Interrupt, {}};
    if (b == '\r') {
      dropLineFeed_ = true;
      return Plain(KeyChar::Enter);
    }
    if (b == '\n') return Plain(KeyChar::Enter);
    if (b == kDeleteByte || b == KeyChar::Backspace) return Plain(KeyChar::Backspace);
    if (b == 0) continue;  // NUL would read as the start of an extended key
    return Plain(b);       // other controls, ASCII, and stray bytes >= 0x80 as PC bytes
  }
  return std::nullopt;
}

std::optional<DecodedKey> KeyDecoder::DecodeEscape(bool moreMayFollow) {
  if (bytes_.size() < 2) {
    if (moreMayFollow) return std::nullopt;
    bytes_.pop_front();
    return Plain(KeyChar::Escape);
  }
  unsigned char introducer = bytes_[1];
  if (introducer == 'O') {
    if (bytes_.size() < 3) {
      if (moreMayFollow) return std::nullopt;
      // ESC O with nothing after it loses both bytes and gives Escape; before any byte other than
      // O or [ only the ESC goes, and that byte is decoded next.
      bytes_.erase(bytes_.begin(), bytes_.begin() + 2);
      return Plain(KeyChar::Escape);
    }
    unsigned char letter = bytes_[2];
    bytes_.erase(bytes_.begin(), bytes_.begin() + 3);
    if (auto scan = LetterKey(letter)) return Scan(*scan);
    return Next(moreMayFollow);
  }
  if (introducer != '[') {
    bytes_.pop_front();
    return Plain(KeyChar::Escape);
  }
  // A control sequence: parameters and intermediates, then a final byte.
  size_t end = 2;
  while (end < bytes_.size() && (bytes_[end] < 0x40 || bytes_[end] > 0x7E)) ++end;
  if (end >= bytes_.size()) {
    if (moreMayFollow) return std::nullopt;
    bytes_.clear();  // a cut-off sequence is not a key
    return std::nullopt;
  }
  // For ESC [ 1 5 ~ the final byte is at index 4 and the parameters are "15", which is F5. atoi
  // stops at the semicolon of "3;5", so a modifier is ignored and the key is Delete.
  std::string parameters(bytes_.begin() + 2, bytes_.begin() + static_cast<long>(end));
  unsigned char final = bytes_[end];
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<long>(end) + 1);
  std::optional<std::uint8_t> scan;
  if (final == '~') {
    scan = TildeKey(std::atoi(parameters.c_str()));
  } else {
    scan = LetterKey(final);
  }
  if (scan) return Scan(*scan);
  return Next(moreMayFollow);  // unknown sequences are dropped whole
}

std::optional<DecodedKey> KeyDecoder::DecodeUtf8(bool moreMayFollow) {
  unsigned char lead = bytes_.front();
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // The mask keeps the lead byte's own bits and each further byte adds six: E2 82 AC gives 2, then
  // 130, then 8364, which is U+20AC.
  char32_t code = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  size_t i = 1;
  for (; i < length && i < bytes_.size(); ++i) {
    if ((bytes_[i] & 0xC0) != 0x80) break;
    code = code << 6 | (bytes_[i] & 0x3F);
  }
  // Waits only when every byte so far fits the character; a wrong byte ends the loop early and is
  // settled at once.
  if (i == bytes_.size() && i < length && moreMayFollow) return std::nullopt;
  if (i < length || lead > 0xF4) {
    // Only the lead byte goes; those after it are decoded afresh.
    bytes_.pop_front();  // not UTF-8: the byte is a PC byte
    return Plain(lead);
  }
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<long>(length));
  int pc = UnicodeToPc(code);
  if (pc < 32 || pc == kDeleteByte) return Next(moreMayFollow);  // no PC character: not taken
  return Plain(static_cast<std::uint8_t>(pc));
}

}  // namespace vigilon
