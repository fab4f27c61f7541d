// The digest from which a node's IPv6 address is taken.
//
// SHA-512 applied twice (FIPS 180-4): D2 = SHA-512(SHA-512(bytes)). The
// address is the first 16 bytes of D2 when the bytes are a public key.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vvv {

using AddressDigest = std::array<std::uint8_t, 64>;

AddressDigest address_digest(std::span<const std::uint8_t> bytes);

}  // namespace vvv
