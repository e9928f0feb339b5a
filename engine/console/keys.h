#pragma once
// Keys as a PC keyboard gives them: a character, or NUL and a scan code.

#include <cstdint>
#include <string>

namespace vigilon {

namespace ScanCode {
constexpr std::uint8_t F1 = 59;  // F1 to F10 are 59 to 68
constexpr std::uint8_t F11 = 133;
constexpr std::uint8_t F12 = 134;
constexpr std::uint8_t Home = 71;
constexpr std::uint8_t Up = 72;
constexpr std::uint8_t PageUp = 73;
constexpr std::uint8_t Left = 75;
constexpr std::uint8_t Right = 77;
constexpr std::uint8_t End = 79;
constexpr std::uint8_t Down = 80;
constexpr std::uint8_t PageDown = 81;
constexpr std::uint8_t Insert = 82;
constexpr std::uint8_t Delete = 83;
}  // namespace ScanCode

namespace KeyChar {
constexpr std::uint8_t Backspace = 8;
constexpr std::uint8_t Enter = 13;
constexpr std::uint8_t Escape = 27;
}  // namespace KeyChar

struct Key {
  std::uint8_t character = 0;  // 0 for a key without a character
  std::uint8_t scan = 0;       // the scan code when character is 0

  static Key Char(std::uint8_t c) { return Key{c, 0}; }
  static Key Extended(std::uint8_t s) { return Key{0, s}; }
  bool IsExtended() const { return character == 0; }
  bool Is(std::uint8_t c) const { return character == c && c != 0; }
  bool IsScan(std::uint8_t s) const { return character == 0 && scan == s; }
  // The text PollKey gives for it: one character, or NUL and the scan code.
  std::string PollText() const {
    return IsExtended() ? std::string{'\0', static_cast<char>(scan)} : std::string(1, static_cast<char>(character));
  }
  bool operator==(const Key&) const = default;
};

}  // namespace vigilon
