// Small helpers for bytes met in text: reading a hexadecimal digit, and how
// an offending input byte is shown inside an error message.
#pragma once

#include <string>

namespace vvv {

// The value of an ASCII hexadecimal digit (either case), or -1.
inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte shown as the character whose code point equals its value, written
// as UTF-8: 0x41 gives "A", 0xE9 gives "é" (the two bytes C3 A9).
inline std::string byte_char(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  if (b < 0x80) return std::string(1, byte);
  return {static_cast<char>(0xC0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F))};
}

}  // namespace vvv
