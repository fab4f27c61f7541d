#include "keys/base32.h"

#include <array>
#include <cstdlib>
#include <optional>

namespace vvv {
namespace {

constexpr std::string_view kAlphabet = "0123456789bcdfghjklmnpqrstuvwxyz";
constexpr std::uint8_t kNoSymbol = 0xff;

// Symbol value of every byte, kNoSymbol for bytes outside the alphabet.
constexpr std::array<std::uint8_t, 256> make_symbol_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNoSymbol);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    const auto c = static_cast<unsigned char>(kAlphabet[i]);
    table[c] = static_cast<std::uint8_t>(i);
    if (c >= 'a' && c <= 'z') table[c - 'a' + 'A'] = static_cast<std::uint8_t>(i);
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kSymbols = make_symbol_table();

// The failure for a text holding bytes above 0x7F, which are never symbols,
// so such a text never decodes; nothing for ASCII text. Its length and
// positions count characters: a UTF-8 continuation byte belongs to the
// character before it (a stray one after an ASCII byte, or at the start,
// counts as a character of its own).
std::optional<Base32Error> non_ascii_failure(std::string_view text) {
  std::size_t characters = 0;
  std::optional<std::size_t> first_outside;
  bool non_ascii = false;
  unsigned char previous = 0;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    non_ascii = non_ascii || byte >= 0x80;
    const bool continues = (byte & 0xc0) == 0x80 && previous >= 0x80;
    previous = byte;
    if (continues) continue;
    if (!first_outside && kSymbols[byte] == kNoSymbol) first_outside = characters;
    ++characters;
  }
  if (!non_ascii) return std::nullopt;
  if (characters * 5 % 8 >= 5) return Base32Error{Base32Error::InvalidLength, characters - 1};
  return Base32Error{Base32Error::InvalidSymbol, *first_outside};
}

}  // namespace

std::string Base32Error::text() const {
  std::string_view kind_text;
  switch (kind) {
    case InvalidLength:
      kind_text = "invalid length";
      break;
    case InvalidSymbol:
      kind_text = "invalid symbol";
      break;
    case NonZeroTrailingBits:
      kind_text = "non-zero trailing bits";
      break;
  }
  return std::string(kind_text) + " at " + std::to_string(position);
}

void key_base32_encode_to(std::string& out, std::span<const std::uint8_t> bytes) {
  out.reserve(out.size() + key_base32_encoded_size(bytes.size()));
  std::uint32_t acc = 0;  // pending bits, lowest first
  unsigned bits = 0;
  for (const std::uint8_t byte : bytes) {
    acc |= static_cast<std::uint32_t>(byte) << bits;
    bits += 8;
    while (bits >= 5) {
      out.push_back(kAlphabet[acc & 31]);
      acc >>= 5;
      bits -= 5;
    }
  }
  if (bits > 0) out.push_back(kAlphabet[acc & 31]);
}

std::string key_base32_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  key_base32_encode_to(out, bytes);
  return out;
}

Result<std::size_t, Base32Error> key_base32_decode_to(std::string_view text,
                                                      std::span<std::uint8_t> out) {
  const std::size_t n = text.size();
  // A leftover of 5 to 7 bits means a whole character that carries no byte.
  // Counting bytes is counting characters unless the text is not ASCII, and
  // such a text fails in any case: the slower count is left to that failure.
  if (n * 5 % 8 >= 5) {
    if (auto failure = non_ascii_failure(text)) return *failure;
    return Base32Error{Base32Error::InvalidLength, n - 1};
  }
  if (out.size() < key_base32_decoded_size(n)) std::abort();  // caller's contract

  // Whole groups of eight symbols carry five bytes exactly, lowest bits
  // first; a group with a symbol outside the alphabet is left to the loop
  // below, which finds that symbol's position.
  std::size_t i = 0;
  std::size_t written = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t group = 0;
    std::uint8_t outside = 0;
    for (std::size_t j = 0; j < 8; ++j) {
      const std::uint8_t symbol = kSymbols[static_cast<unsigned char>(text[i + j])];
      outside |= symbol;  // only kNoSymbol has the high bits set
      group |= static_cast<std::uint64_t>(symbol) << (5 * j);
    }
    if ((outside & 0xe0) != 0) break;
    for (std::size_t j = 0; j < 5; ++j) {
      out[written++] = static_cast<std::uint8_t>(group >> (8 * j));
    }
  }

  std::uint32_t acc = 0;
  unsigned bits = 0;
  for (; i < n; ++i) {
    const std::uint8_t symbol = kSymbols[static_cast<unsigned char>(text[i])];
    if (symbol == kNoSymbol) {
      if (auto failure = non_ascii_failure(text)) return *failure;
      return Base32Error{Base32Error::InvalidSymbol, i};
    }
    acc |= static_cast<std::uint32_t>(symbol) << bits;
    bits += 5;
    if (bits >= 8) {
      out[written++] = static_cast<std::uint8_t>(acc & 0xff);
      acc >>= 8;
      bits -= 8;
    }
  }
  if (acc != 0) return Base32Error{Base32Error::NonZeroTrailingBits, n - 1};
  return written;
}

Result<std::vector<std::uint8_t>, Base32Error> key_base32_decode(std::string_view text) {
  std::vector<std::uint8_t> out(key_base32_decoded_size(text.size()));
  auto written = key_base32_decode_to(text, out);
  if (!written) return written.error();
  return out;
}

}  // namespace vvv
