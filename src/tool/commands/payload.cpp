/*
 * Builds a ping's payload and converts between bytes and hexadecimal text. build_payload() picks
 * the source from which options are present: random_bytes() for a length alone, otherwise the
 * output of decode_hex(), repeated if a length is given too.
 */
#include "tool/commands/payload.h"

#include <fmt/format.h>

#include <random>

#include "base/text_bytes.h"

namespace vvv {

Result<std::string> decode_hex(std::string_view text) {
  if (text.size() % 2 != 0) return ErrorReport("Odd number of digits");
  std::string out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hex_digit(text[i]);
    const int low = hex_digit(text[i + 1]);
    // Names the earlier of two bad digits: "zz" reports position 0, "0g" position 1. It has a
    // meaning only if one of them is bad.
    const std::size_t bad = high < 0 ? i : i + 1;
    if (high < 0 || low < 0) {
      return ErrorReport(
          fmt::format("Invalid character {} at position {}", byte_char(text[bad]), bad));
    }
    out.push_back(static_cast<char>((high << 4) | low));
  }
  return out;
}

std::string encode_hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // A plain char may be negative, and its shifted value would then index before the table.
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

std::string random_bytes(std::size_t length) {
  std::random_device source;
  // Several draws are mixed to seed the generator's large state, rather than a single number.
  std::seed_seq seed{source(), source(), source(), source(),
                     source(), source(), source(), source()};
  std::independent_bits_engine<std::mt19937, 8, unsigned> bytes(seed);
  std::string out(length, '\0');
  for (char& c : out) c = static_cast<char>(bytes());
  return out;
}

Result<std::string> build_payload(const std::optional<std::string>& pattern,
                                  std::optional<std::uint16_t> length) {
  if (!pattern) return length ? random_bytes(*length) : std::string();
  auto decoded = decode_hex(*pattern);
  if (!decoded) return ErrorReport("Invalid hex pattern").caused_by(decoded.error());
  if (!length) return std::move(*decoded);
  if (decoded->size() > *length) {
    return ErrorReport(
        fmt::format("pattern length {} is longer than length: {}", decoded->size(), *length));
  }
  // Without this check the loop below would append nothing and never end.
  if (decoded->empty() && *length > 0) {
    return ErrorReport(fmt::format("An empty pattern cannot fill length: {}", *length));
  }
  // Each round appends the pattern or what still fits: three bytes for length 8 go in as 3, 3 and
  // 2.
  std::string out;
  out.reserve(*length);
  while (out.size() < *length) out.append(*decoded, 0, *length - out.size());
  return out;
}

}  // namespace vvv
