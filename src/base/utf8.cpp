#include "base/utf8.h"

#include <cstdint>
#include <cstring>

namespace vvv {
namespace {

// The top bit of each byte of a 64-bit word: zero for eight ASCII bytes.
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Length of the well-formed sequence starting at bytes[i], or 0 when none
// starts there. When 0, `maximal` receives the length of the maximal
// ill-formed subpart (at least 1), which is what one U+FFFD replaces.
std::size_t sequence_length(std::string_view bytes, std::size_t i, std::size_t& maximal) {
  const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
  const std::uint8_t b0 = at(i);
  maximal = 1;
  if (b0 < 0x80) return 1;
  std::size_t need;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= bytes.size()) return 0;
    const std::uint8_t b = at(i + k);
    const std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return 0;
    maximal = k + 1;
  }
  return need + 1;
}

// The end of the run of ASCII bytes that starts at bytes[i], read eight bytes
// at a time while whole words remain.
std::size_t skip_ascii(std::string_view bytes, std::size_t i) {
  std::uint64_t word;
  while (i + sizeof word <= bytes.size()) {
    std::memcpy(&word, bytes.data() + i, sizeof word);
    if ((word & kHighBits) != 0) break;
    i += sizeof word;
  }
  while (i < bytes.size() && static_cast<std::uint8_t>(bytes[i]) < 0x80) ++i;
  return i;
}

}  // namespace

std::optional<std::size_t> utf8_error_index(std::string_view bytes) {
  std::size_t i = 0, maximal = 0;
  while (i < bytes.size()) {
    i = skip_ascii(bytes, i);
    if (i == bytes.size()) break;
    const std::size_t n = sequence_length(bytes, i, maximal);
    if (n == 0) return i;
    i += n;
  }
  return std::nullopt;
}

ErrorReport utf8_error(std::string_view bytes) {
  const auto index = utf8_error_index(bytes);
  return ErrorReport("invalid utf-8 sequence starting at byte " +
                     std::to_string(index ? *index : bytes.size()));
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0, maximal = 0;
  while (i < bytes.size()) {
    const std::size_t n = sequence_length(bytes, i, maximal);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += maximal;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::size_t utf8_length(std::string_view text) {
  std::size_t count = 0, i = 0, maximal = 0;
  while (i < text.size()) {
    // An ASCII byte is one character.
    const std::size_t ascii_end = skip_ascii(text, i);
    count += ascii_end - i;
    i = ascii_end;
    if (i == text.size()) break;
    const std::size_t n = sequence_length(text, i, maximal);
    i += n == 0 ? maximal : n;
    ++count;
  }
  return count;
}

}  // namespace vvv
