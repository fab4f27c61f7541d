// key_base32: the base32 codec of key texts.
//
// Alphabet "0123456789bcdfghjklmnpqrstuvwxyz" (no a, e, i, o), no padding.
// The bytes are read as one little-endian number and character i carries
// bits 5i..5i+4 of it, lowest bit first, so 32 bytes give 52 characters.
// Encoding writes lower case; decoding also accepts the upper-case letters.
//
// Decoding n characters yields floor(5n / 8) bytes. Checks run in this order:
// the length (n mod 8 of 1, 3 or 6 is refused), each character in turn, and
// the bits beyond the last whole byte, which must be zero. Lengths and
// positions count UTF-8 characters, so "\xc3\xa9" (one character) fails on
// its length; for ASCII text, the only text that decodes, they are bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vvv {

// Why a text does not decode, and where.
struct Base32Error {
  enum Kind { InvalidLength, InvalidSymbol, NonZeroTrailingBits };
  Kind kind;
  // InvalidLength: n - 1; InvalidSymbol: index of the first bad character;
  // NonZeroTrailingBits: index of the last character.
  std::size_t position;

  // "<kind> at <position>", e.g. "invalid symbol at 10".
  std::string text() const;

  friend bool operator==(const Base32Error&, const Base32Error&) = default;
};

// Number of characters that encode `size` bytes: ceil(8 * size / 5).
constexpr std::size_t key_base32_encoded_size(std::size_t size) { return (size * 8 + 4) / 5; }

// Appends the encoding of `bytes` to `out`.
void key_base32_encode_to(std::string& out, std::span<const std::uint8_t> bytes);

std::string key_base32_encode(std::span<const std::uint8_t> bytes);

// Number of bytes that `length` characters decode to: floor(5 * length / 8).
constexpr std::size_t key_base32_decoded_size(std::size_t length) { return length * 5 / 8; }

// Decodes `text` into the front of `out`, which must hold at least
// key_base32_decoded_size(text.size()) bytes; returns the number written.
// On failure the contents of `out` are unspecified.
Result<std::size_t, Base32Error> key_base32_decode_to(std::string_view text,
                                                      std::span<std::uint8_t> out);

// The decoded bytes, or why `text` is not valid key_base32.
Result<std::vector<std::uint8_t>, Base32Error> key_base32_decode(std::string_view text);

}  // namespace vvv
