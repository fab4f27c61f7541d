/*
 * Hashes the input with libsodium's SHA-512, then hashes the 64 raw result bytes, not their
 * hexadecimal text.
 */
#include "keys/address_digest.h"

#include <sodium.h>

namespace vvv {

AddressDigest address_digest(std::span<const std::uint8_t> bytes) {
  AddressDigest first;
  AddressDigest second;
  crypto_hash_sha512(first.data(), bytes.data(), bytes.size());
  crypto_hash_sha512(second.data(), first.data(), first.size());
  return second;
}

}  // namespace vvv
