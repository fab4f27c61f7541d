// Node keys, IPv6 addresses and routing labels as the simulated router sees them.
//
// The simulator keeps its own small implementation of the key text form
// (52 base32 characters, least-significant bit first, then ".k"), of the
// address derivation (first 16 bytes of SHA-512(SHA-512(key))) and of the
// label text (four groups of four hex digits), so that it acts as an
// independent counterpart of the client's code in end-to-end runs.
// Contracts: every function is pure except the key generators; the parsers
// return nothing on malformed input and never read past their argument.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace vvv::sim {

using KeyBytes = std::array<std::uint8_t, 32>;
using Ip6Bytes = std::array<std::uint8_t, 16>;

// The 52-character base32 form followed by ".k".
std::string key_text(const KeyBytes& key);
// Parses exactly 52 base32 characters (lower case) followed by ".k".
std::optional<KeyBytes> parse_key_text(std::string_view text);

// First 16 bytes of SHA-512(SHA-512(key)); not range-checked.
Ip6Bytes ip6_of(const KeyBytes& key);
// Eight groups of four lower-case hex digits joined by ":".
std::string ip6_text(const Ip6Bytes& ip6);
// Any standard IPv6 text notation (inet_pton).
std::optional<Ip6Bytes> parse_ip6(std::string_view text);

// "xxxx.xxxx.xxxx.xxxx", lower case.
std::string label_text(std::uint64_t label);
// Four groups of exactly four hex digits (either case); zero is accepted.
std::optional<std::uint64_t> parse_label(std::string_view text);

// "v<version>.<label>.<key>.k".
std::string full_address(std::uint16_t version, std::uint64_t label, const KeyBytes& key);
// The key of a full-address text ("v<digits>.<label>.<key>.k"), if it has that shape.
std::optional<KeyBytes> key_of_full_address(std::string_view text);

// A real Curve25519 key pair whose address begins with 0xFC (libsodium;
// sodium_init() must have succeeded).
struct KeyPair {
  KeyBytes public_key;
  KeyBytes private_key;
};
KeyPair generate_key_pair();

// A 32-byte key drawn from `rng` whose address begins with 0xFC. Not the
// public half of a known private key, but indistinguishable from one on the
// wire; cheap enough to make thousands of them for synthetic networks.
KeyBytes synthetic_key(std::mt19937_64& rng);

std::string hex_encode(std::string_view bytes);
std::optional<std::string> hex_decode(std::string_view hex);

}  // namespace vvv::sim
