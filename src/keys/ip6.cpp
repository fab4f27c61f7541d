/*
 * Turns raw bytes or a key into an address, and an address into text. A key is hashed first, and
 * the leading digest bytes then meet the same length and range checks as raw bytes. Both
 * string-returning text functions end in the appending one.
 */
#include "keys/ip6.h"

#include <algorithm>

#include "keys/address_digest.h"

namespace vvv {

Result<Ip6, KeyError> ip6_from_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != Ip6::kSize) return KeyError(KeyError::InvalidLength);
  const bool all_zero = std::all_of(bytes.begin(), bytes.end(), [](auto b) { return b == 0; });
  // Reading the first byte relies on the length check above, which has already turned away an
  // empty span.
  if (bytes[0] != 0xfc && !all_zero) return KeyError(KeyError::ResultingIp6OutOfValidRange);
  Ip6 ip;
  std::copy(bytes.begin(), bytes.end(), ip.bytes.begin());
  return ip;
}

Result<Ip6, KeyError> ip6_from_key(const PublicKey& key) {
  const AddressDigest digest = address_digest(key.bytes);
  return ip6_from_bytes(std::span(digest).first(Ip6::kSize));
}

void append_ip6_text(std::string& out, std::span<const std::uint8_t, Ip6::kSize> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::size_t at = out.size();
  // 32 digits and 7 colons fill the 39 added characters exactly, so the pointer runs without a
  // bounds check.
  out.resize(at + kIp6TextSize);
  char* p = out.data() + at;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && i % 2 == 0) *p++ = ':';
    *p++ = kHex[bytes[i] >> 4];
    *p++ = kHex[bytes[i] & 0xf];
  }
}

std::string ip6_text(std::span<const std::uint8_t, Ip6::kSize> bytes) {
  std::string out;
  append_ip6_text(out, bytes);
  return out;
}

std::string ip6_text(const Ip6& ip) { return ip6_text(std::span(ip.bytes)); }

}  // namespace vvv
