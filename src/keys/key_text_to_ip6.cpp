/*
 * Rewrites a key text as address text in one pass: the suffix is cut off, an optional prefix is
 * set aside, the rest is decoded and hashed, and the prefix is put back before the result. The
 * first step that fails ends the conversion with its own message.
 */
#include "keys/key_text_to_ip6.h"

#include <array>
#include <cstdint>
#include <vector>

#include "keys/address_digest.h"
#include "keys/base32.h"
#include "keys/ip6.h"
#include "keys/public_key.h"

namespace vvv {

Result<std::string> key_text_to_ip6_text(std::string_view text, bool prefix) {
  if (!text.ends_with(".k")) {
    return ErrorReport(R"(invalid key format: missing ".k" suffix)");
  }
  std::string_view key_text = text.substr(0, text.size() - 2);
  std::string_view head;
  if (prefix) {
    // The last dot is the right one because a prefix may hold dots itself: "v1.0001.<key>" splits
    // into "v1.0001." and "<key>".
    const auto dot = key_text.rfind('.');
    if (dot == std::string_view::npos) return ErrorReport("expected prefix before key");
    head = key_text.substr(0, dot + 1);  // keeps the dot
    key_text = key_text.substr(dot + 1);
  }

  // Keys fit on the stack; any other length is decoded all the same.
  std::array<std::uint8_t, PublicKey::kSize> fixed;
  std::vector<std::uint8_t> heap;
  std::span<std::uint8_t> bytes(fixed);
  if (key_base32_decoded_size(key_text.size()) > fixed.size()) {
    heap.resize(key_base32_decoded_size(key_text.size()));
    // The span is taken after the resize, because resizing allocates the storage it must point to.
    bytes = heap;
  }
  const auto decoded = key_base32_decode_to(key_text, bytes);
  if (!decoded) return ErrorReport("invalid key format: " + decoded.error().text());

  // Only the decoded bytes are hashed: `fixed` starts uninitialised, and a short key leaves its
  // tail unwritten.
  const AddressDigest digest = address_digest(bytes.first(*decoded));
  std::string out;
  out.reserve(head.size() + kIp6TextSize);
  out += head;
  append_ip6_text(out, std::span(digest).first<Ip6::kSize>());
  return out;
}

}  // namespace vvv
