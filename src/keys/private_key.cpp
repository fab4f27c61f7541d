#include "keys/private_key.h"

#include <sodium.h>

#include <algorithm>
#include <cassert>

namespace vvv {

PrivateKey::PrivateKey(std::span<const std::uint8_t, kSize> bytes) {
  std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

PrivateKey::PrivateKey(PrivateKey&& other) noexcept : bytes_(other.bytes_) { other.clear(); }

PrivateKey& PrivateKey::operator=(PrivateKey&& other) noexcept {
  if (this != &other) {
    bytes_ = other.bytes_;
    other.clear();
  }
  return *this;
}

PrivateKey::~PrivateKey() { clear(); }

void PrivateKey::clear() { sodium_memzero(bytes_.data(), bytes_.size()); }

void PrivateKey::write_hex(std::span<char, kHexSize> out) const {
  char buffer[kHexSize + 1];  // sodium_bin2hex writes a terminator
  sodium_bin2hex(buffer, sizeof buffer, bytes_.data(), bytes_.size());
  std::copy_n(buffer, kHexSize, out.begin());
  sodium_memzero(buffer, sizeof buffer);
}

std::optional<PrivateKey> private_key_from_hex(std::string_view hex) {
  if (hex.size() != PrivateKey::kHexSize) return std::nullopt;
  std::optional<PrivateKey> key(std::in_place);
  std::size_t decoded = 0;
  // No characters to ignore and no end pointer: the whole text must be hex.
  const int rc = sodium_hex2bin(key->mutable_bytes().data(), PrivateKey::kSize, hex.data(),
                                hex.size(), nullptr, &decoded, nullptr);
  if (rc != 0 || decoded != PrivateKey::kSize) return std::nullopt;  // `key` zeroes itself
  return key;
}

PublicKey public_from_private(const PrivateKey& key) {
  PublicKey public_key;
  // Base-point multiplication cannot fail: the clamped scalar is never zero.
  [[maybe_unused]] const int rc =
      crypto_scalarmult_base(public_key.bytes.data(), key.bytes().data());
  assert(rc == 0);
  return public_key;
}

}  // namespace vvv
