// PrivateKey: a node's secret 32-byte Curve25519 key.
//
// Contracts: the bytes are overwritten with zeros (sodium_memzero) whenever
// a value is discarded: on destruction, on clear(), and in the source of a
// move, which is left all zeros. Copying is not allowed, so no copy of the
// secret outlives the value that owns it. Text form: 64 hexadecimal digits,
// two per byte, high digit first; written in lower case, read in either case.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "keys/public_key.h"

namespace vvv {

class PrivateKey {
 public:
  static constexpr std::size_t kSize = 32;
  static constexpr std::size_t kHexSize = 2 * kSize;

  // All zeros.
  PrivateKey() = default;
  explicit PrivateKey(std::span<const std::uint8_t, kSize> bytes);
  PrivateKey(const PrivateKey&) = delete;
  PrivateKey& operator=(const PrivateKey&) = delete;
  PrivateKey(PrivateKey&& other) noexcept;
  PrivateKey& operator=(PrivateKey&& other) noexcept;
  ~PrivateKey();

  // Overwrites the bytes with zeros now.
  void clear();

  std::span<const std::uint8_t, kSize> bytes() const { return bytes_; }
  // For filling the key in place (key generation, hex decoding).
  std::span<std::uint8_t, kSize> mutable_bytes() { return bytes_; }

  // Writes the 64 lower-case hexadecimal digits into `out` (no terminator).
  // The caller owns the copy of the secret it makes and must zero it.
  void write_hex(std::span<char, kHexSize> out) const;

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

// Decodes 64 hexadecimal digits of either case into a key; nothing for any
// other text (another length, or a character that is not a hex digit). The
// caller words the refusal.
std::optional<PrivateKey> private_key_from_hex(std::string_view hex);

// The public key of `key`: Curve25519 multiplication of the base point by
// the (clamped) private scalar. No copy of the private bytes is kept.
PublicKey public_from_private(const PrivateKey& key);

}  // namespace vvv
