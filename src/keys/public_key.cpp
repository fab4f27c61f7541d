#include "keys/public_key.h"

#include <re2/re2.h>

#include "keys/base32.h"

namespace vvv {
namespace {

constexpr std::size_t kBase32Size = 52;

const RE2& key_pattern() {
  // Compiled once, on first use; RE2 matching is thread-safe. Latin-1 makes
  // every byte one character, so any input is matched, UTF-8 or not.
  static const RE2 pattern(R"([a-z0-9]{52}\.k)", RE2::Latin1);
  return pattern;
}

}  // namespace

Result<PublicKey, KeyError> parse_public_key(std::string_view text) {
  if (!RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), key_pattern())) {
    return KeyError(KeyError::BadString);
  }
  // The pattern may match further in; decoding starts at the front all the same.
  PublicKey key;
  const auto decoded = key_base32_decode_to(text.substr(0, kBase32Size), key.bytes);
  if (!decoded || *decoded != PublicKey::kSize) return KeyError(KeyError::NotDecodableString);
  return key;
}

void append_public_key_text(std::string& out, const PublicKey& key) {
  out.reserve(out.size() + kPublicKeyTextSize);
  key_base32_encode_to(out, key.bytes);
  out += ".k";
}

std::string public_key_text(const PublicKey& key) {
  std::string out;
  append_public_key_text(out, key);
  return out;
}

}  // namespace vvv
