// PublicKey: the 32-byte Curve25519 public key that identifies a node.
//
// Text form: the 52 characters of key_base32 (see base32.h) and ".k", 54
// characters in all. A plain value: copied freely, compared by bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "keys/key_error.h"

namespace vvv {

struct PublicKey {
  static constexpr std::size_t kSize = 32;
  std::array<std::uint8_t, kSize> bytes{};

  friend bool operator==(const PublicKey&, const PublicKey&) = default;
};

// Length of the text form: 52 base32 characters and ".k".
inline constexpr std::size_t kPublicKeyTextSize = 54;

// Parses a key text. The text must contain, anywhere, 52 characters of
// [a-z0-9] followed by ".k" (else BadString); then its first 52 bytes,
// whatever follows them, must decode as 32 bytes (else NotDecodableString).
Result<PublicKey, KeyError> parse_public_key(std::string_view text);

// The text form of `key`.
std::string public_key_text(const PublicKey& key);

// Appends the text form of `key` to `out`.
void append_public_key_text(std::string& out, const PublicKey& key);

}  // namespace vvv
