// Ip6: a node's 16-byte IPv6 address, in network byte order.
//
// Contract: a valid Ip6 begins with the byte 0xFC or is all zeros; the
// builders below refuse anything else. Text form: eight groups of four
// lower-case hexadecimal digits joined by ":", leading zeros kept, no "::"
// shortening (39 characters).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"
#include "keys/key_error.h"
#include "keys/public_key.h"

namespace vvv {

struct Ip6 {
  static constexpr std::size_t kSize = 16;
  std::array<std::uint8_t, kSize> bytes{};

  friend bool operator==(const Ip6&, const Ip6&) = default;
};

inline constexpr std::size_t kIp6TextSize = 39;

// Exactly 16 bytes (else InvalidLength) that begin with 0xFC or are all
// zeros (else ResultingIp6OutOfValidRange).
Result<Ip6, KeyError> ip6_from_bytes(std::span<const std::uint8_t> bytes);

// The address of `key`: the first 16 bytes of SHA-512(SHA-512(key)), under
// the rule of ip6_from_bytes.
Result<Ip6, KeyError> ip6_from_key(const PublicKey& key);

// The text form of `ip`.
std::string ip6_text(const Ip6& ip);

// The text form of any 16 bytes, with no range check.
std::string ip6_text(std::span<const std::uint8_t, Ip6::kSize> bytes);

// Appends the text form of any 16 bytes to `out`.
void append_ip6_text(std::string& out, std::span<const std::uint8_t, Ip6::kSize> bytes);

}  // namespace vvv
