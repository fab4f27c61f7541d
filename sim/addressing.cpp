/*
 * Converts keys, IPv6 addresses and labels between bytes and text, and draws keys whose derived
 * address begins with 0xFC. A full address is taken apart from the left: version digits first,
 * then the label through parse_label, then the remainder through parse_key_text. Both key
 * generators repeat their draw until ip6_of gives a fitting first byte. Nothing is kept between
 * calls; synthetic_key advances the caller's generator.
 */
#include "addressing.h"

#include <arpa/inet.h>
#include <sodium.h>

#include <cstdio>
#include <cstring>

namespace vvv::sim {
namespace {

// A symbol's position is its value, so the order matters: '0' is 0, 'b' is 10 and 'z' is 31. The
// letters a, e, i and o and all capitals are absent, so symbol_value gives -1 for them.
constexpr std::string_view kAlphabet = "0123456789bcdfghjklmnpqrstuvwxyz";
constexpr std::size_t kKeyChars = 52;

int symbol_value(char c) {
  const auto pos = kAlphabet.find(c);
  return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string key_text(const KeyBytes& key) {
  std::string out;
  out.reserve(kKeyChars + 2);
  // Character i holds bits 5i..5i+4 of the key read as a little-endian number.
  for (std::size_t i = 0; i < kKeyChars; ++i) {
    unsigned value = 0;
    for (unsigned b = 0; b < 5; ++b) {
      const std::size_t bit = i * 5 + b;
      // 52 symbols carry 260 bits, four more than the key has. The last one holds bit 255 and four
      // zero bits, so it is '0' or '1'; without the bound, key[32] would be read.
      if (bit < 256 && (key[bit / 8] >> (bit % 8)) & 1U) value |= 1U << b;
    }
    out.push_back(kAlphabet[value]);
  }
  out += ".k";
  return out;
}

std::optional<KeyBytes> parse_key_text(std::string_view text) {
  if (text.size() != kKeyChars + 2 || text.substr(kKeyChars) != ".k") return std::nullopt;
  KeyBytes key{};
  for (std::size_t i = 0; i < kKeyChars; ++i) {
    const int value = symbol_value(text[i]);
    if (value < 0) return std::nullopt;
    for (unsigned b = 0; b < 5; ++b) {
      if (!((static_cast<unsigned>(value) >> b) & 1U)) continue;
      const std::size_t bit = i * 5 + b;
      if (bit >= 256) return std::nullopt;  // bits past the key must be zero
      key[bit / 8] = static_cast<std::uint8_t>(key[bit / 8] | (1U << (bit % 8)));
    }
  }
  return key;
}

Ip6Bytes ip6_of(const KeyBytes& key) {
  unsigned char first[crypto_hash_sha512_BYTES];
  unsigned char second[crypto_hash_sha512_BYTES];
  crypto_hash_sha512(first, key.data(), key.size());
  // The second hash covers the 64 raw digest bytes, not their hex text.
  crypto_hash_sha512(second, first, sizeof first);
  Ip6Bytes ip6{};
  std::memcpy(ip6.data(), second, ip6.size());
  return ip6;
}

std::string ip6_text(const Ip6Bytes& ip6) {
  std::string out;
  char group[8];
  for (std::size_t i = 0; i < ip6.size(); i += 2) {
    if (i != 0) out.push_back(':');
    std::snprintf(group, sizeof group, "%02x%02x", ip6[i], ip6[i + 1]);
    out += group;
  }
  return out;
}

std::optional<Ip6Bytes> parse_ip6(std::string_view text) {
  // inet_pton needs a terminated string, which a view does not promise. It also stops at the first
  // NUL, so "::1" followed by a NUL and more text would pass as "::1" without the next check.
  const std::string copy(text);
  if (copy.find('\0') != std::string::npos) return std::nullopt;
  Ip6Bytes ip6{};
  if (inet_pton(AF_INET6, copy.c_str(), ip6.data()) != 1) return std::nullopt;
  return ip6;
}

std::string label_text(std::uint64_t label) {
  char buf[24];
  std::snprintf(
      buf, sizeof buf, "%04x.%04x.%04x.%04x", static_cast<unsigned>(label >> 48) & 0xFFFFU,
      static_cast<unsigned>(label >> 32) & 0xFFFFU, static_cast<unsigned>(label >> 16) & 0xFFFFU,
      static_cast<unsigned>(label) & 0xFFFFU);
  return buf;
}

std::optional<std::uint64_t> parse_label(std::string_view text) {
  if (text.size() != 19) return std::nullopt;
  std::uint64_t label = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i % 5 == 4) {
      if (text[i] != '.') return std::nullopt;
      continue;
    }
    const int digit = hex_value(text[i]);
    if (digit < 0) return std::nullopt;
    // Sixteen digits of four bits fill the 64 bits exactly, so no digit is shifted out.
    label = (label << 4) | static_cast<std::uint64_t>(digit);
  }
  return label;
}

std::string full_address(std::uint16_t version, std::uint64_t label, const KeyBytes& key) {
  return "v" + std::to_string(version) + "." + label_text(label) + "." + key_text(key);
}

std::optional<KeyBytes> key_of_full_address(std::string_view text) {
  if (text.empty() || text[0] != 'v') return std::nullopt;
  std::size_t pos = 1;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
  if (pos == 1 || pos >= text.size() || text[pos] != '.') return std::nullopt;
  const std::string_view rest = text.substr(pos + 1);
  // The length test must come first: it guards rest[19] and substr(20). A rest of exactly 20
  // characters leaves an empty key text, which parse_key_text refuses.
  if (rest.size() < 20 || !parse_label(rest.substr(0, 19)) || rest[19] != '.') return std::nullopt;
  return parse_key_text(rest.substr(20));
}

KeyPair generate_key_pair() {
  KeyPair pair{};
  for (;;) {
    crypto_box_keypair(pair.public_key.data(), pair.private_key.data());
    // About one key in 256 passes, so the number of rounds varies.
    if (ip6_of(pair.public_key)[0] == 0xFC) return pair;
  }
}

KeyBytes synthetic_key(std::mt19937_64& rng) {
  KeyBytes key{};
  for (;;) {
    // Each attempt takes four 64-bit draws. The top bit is cleared before the address is tested,
    // because the hash must cover the final bytes.
    for (std::size_t i = 0; i < key.size(); i += 8) {
      std::uint64_t word = rng();
      std::memcpy(key.data() + i, &word, 8);
    }
    key[31] &= 0x7F;  // Curve25519 public keys stay below 2^255
    if (ip6_of(key)[0] == 0xFC) return key;
  }
}

std::string hex_encode(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // A plain char may be negative from 0x80 up and would then index outside kDigits.
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

std::optional<std::string> hex_decode(std::string_view hex) {
  // Only an odd length is refused here; empty input decodes to an empty string, not to nullopt.
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = hex_value(hex[i]);
    const int lo = hex_value(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

}  // namespace vvv::sim
