// byte_char(): how an offending input byte is shown inside an error message.
//
// The byte is shown as the character whose code point equals its value,
// written as UTF-8: 0x41 gives "A", 0xE9 gives "é" (the two bytes C3 A9).
// Shared by the bencode decoder and the value text parser.
#pragma once

#include <string>

namespace vvv {

inline std::string byte_char(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  if (b < 0x80) return std::string(1, byte);
  return {static_cast<char>(0xC0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F))};
}

}  // namespace vvv
