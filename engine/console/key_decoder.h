#pragma once
// Turns the bytes a terminal or a key script sends into keys: the one place
// where escape sequences and UTF-8 are decoded.

#include <deque>
#include <optional>
#include <string_view>

#include "engine/console/keys.h"

namespace vigilon {

struct DecodedKey {
  enum class Kind { Key, Interrupt };
  Kind kind = Kind::Key;
  Key key;
};

class KeyDecoder {
 public:
  void Feed(std::string_view bytes);
  // The next whole key. When the bytes end inside an escape sequence or a
  // UTF-8 character, gives nothing while `moreMayFollow`; otherwise decodes
  // what is there (a lone ESC is the Escape key).
  std::optional<DecodedKey> Next(bool moreMayFollow);
  bool HasBytes() const { return !bytes_.empty(); }

 private:
  std::optional<DecodedKey> DecodeEscape(bool moreMayFollow);
  std::optional<DecodedKey> DecodeUtf8(bool moreMayFollow);

  std::deque<unsigned char> bytes_;
  bool dropLineFeed_ = false;  // a CR was just taken; an LF right after it is the same Enter
};

}  // namespace vigilon
