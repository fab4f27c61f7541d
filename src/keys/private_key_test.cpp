/*
 * Checks private keys from hex text through to the address, the refusal of malformed hex, and the
 * wiping of discarded bytes. The first test follows known pairs along the whole chain of hex,
 * private key, public key, digest and address text. The wiping test passes one secret from object
 * to object and looks at each source afterwards.
 */
#include "keys/private_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "keys/address_digest.h"
#include "keys/ip6.h"
#include "keys/test_vectors.h"

namespace vvv {
namespace {

using test_vectors::kPairs;

// Also looks at moved-from keys, on purpose.
bool all_zero(const PrivateKey& key) {
  const auto& bytes = key.bytes();  // NOLINT(clang-analyzer-cplusplus.Move)
  return std::all_of(bytes.begin(), bytes.end(), [](auto b) { return b == 0; });
}

// The "?" filler is not a hex digit, so a position that write_hex left untouched would show up in
// comparisons.
std::string hex_of(const PrivateKey& key) {
  std::string out(PrivateKey::kHexSize, '?');
  key.write_hex(std::span<char, PrivateKey::kHexSize>(out.data(), out.size()));
  return out;
}

TEST(Keys, PublicFromPrivateMatchesKnownPairs) {
  for (const auto& v : kPairs) {
    std::string upper(v.private_hex);
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // Each key is read in both cases, yet must be written back in lower case.
    for (const std::string& hex : {std::string(v.private_hex), upper}) {
      const auto key = private_key_from_hex(hex);
      ASSERT_TRUE(key.has_value()) << hex;
      EXPECT_EQ(hex_of(*key), v.private_hex);
      const PublicKey public_key = public_from_private(*key);
      EXPECT_EQ(public_key_text(public_key), v.public_key);
      const AddressDigest digest = address_digest(public_key.bytes);
      // Formats the digest directly instead of calling ip6_from_key, which would refuse the pairs
      // whose address does not begin with fc.
      EXPECT_EQ(ip6_text(std::span(digest).first<Ip6::kSize>()), v.ip6);
    }
  }
}

TEST(Keys, PrivateKeyFromHexRefusesNonKeys) {
  const std::string good(kPairs[1].private_hex);
  // The 62-digit text is valid hex for 31 bytes, so only a length check can refuse it. The odd
  // lengths and the stray characters test the digits themselves.
  const std::string cases[] = {
      "",
      good.substr(1),            // 63 digits
      good.substr(2),            // 62 digits: a whole byte short
      good + "0",                // 65 digits
      good + "00",               // 66 digits: a byte too many
      "g" + good.substr(1),      // not a digit
      good.substr(0, 63) + " ",  // nothing is ignored
      good.substr(0, 31) + ":" + good.substr(32),
  };
  for (const auto& hex : cases) EXPECT_FALSE(private_key_from_hex(hex).has_value()) << hex;
}

TEST(Keys, PrivateKeyZeroesDiscardedBytes) {
  // The key has to be non-zero, or the all-zero checks below would pass without any wiping.
  auto parsed = private_key_from_hex(kPairs[1].private_hex);
  ASSERT_TRUE(parsed.has_value());
  // Moving the contained key does not empty the optional, so `*parsed` can still be inspected.
  PrivateKey moved(std::move(*parsed));
  // The source is zeroed.
  EXPECT_TRUE(all_zero(*parsed));  // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
  EXPECT_EQ(hex_of(moved), kPairs[1].private_hex);

  PrivateKey assigned;
  // Covers move assignment, which wipes its source in separate code from the move constructor
  // above.
  assigned = std::move(moved);
  EXPECT_TRUE(all_zero(moved));  // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
  EXPECT_EQ(hex_of(assigned), kPairs[1].private_hex);

  assigned.clear();
  EXPECT_TRUE(all_zero(assigned));
}

}  // namespace
}  // namespace vvv
