/*
 * Checks address building from keys and from raw bytes, then the text form. Known keys supply one
 * accepted address and several refused ones, while hand-made byte arrays probe the edges of the
 * length and range rules.
 */
#include "keys/ip6.h"

#include <gtest/gtest.h>

#include <vector>

#include "keys/test_vectors.h"

namespace vvv {
namespace {

using test_vectors::kKeys;

TEST(Keys, Ip6FromKeyMatchesKnownAddresses) {
  const auto valid = ip6_from_key(*parse_public_key(kKeys[0].key));
  ASSERT_TRUE(valid.ok());
  EXPECT_EQ(ip6_text(*valid), kKeys[0].ip6);
  // Starts at 1 because only the first vector hashes to an address in range; the others parse as
  // keys and fail later, at the range check.
  for (std::size_t i = 1; i < std::size(kKeys); ++i) {
    const auto refused = ip6_from_key(*parse_public_key(kKeys[i].key));
    ASSERT_FALSE(refused.ok()) << kKeys[i].key;
    EXPECT_EQ(refused.error(), KeyError::ResultingIp6OutOfValidRange);
  }
}

TEST(Keys, Ip6FromBytesChecksLengthAndRange) {
  std::vector<std::uint8_t> fc(16, 0x11);
  fc[0] = 0xfc;
  std::vector<std::uint8_t> fd = fc;
  fd[0] = 0xfd;
  std::vector<std::uint8_t> zero(16, 0);
  std::vector<std::uint8_t> almost_zero(16, 0);
  // A single set bit in the last byte shows that the zero exception needs all 16 bytes to be zero,
  // not just the first.
  almost_zero[15] = 1;
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::optional<KeyError> error;
  };
  const Case cases[] = {
      {fc, std::nullopt},
      {zero, std::nullopt},
      {fd, KeyError::ResultingIp6OutOfValidRange},
      {almost_zero, KeyError::ResultingIp6OutOfValidRange},
      {std::vector<std::uint8_t>(fc.begin(), fc.end() - 1), KeyError::InvalidLength},
      {std::vector<std::uint8_t>(17, 0xfc), KeyError::InvalidLength},
      {{}, KeyError::InvalidLength},
  };
  for (const auto& c : cases) {
    const auto ip = ip6_from_bytes(c.bytes);
    if (c.error) {
      ASSERT_FALSE(ip.ok());
      EXPECT_EQ(ip.error(), *c.error);
    } else {
      ASSERT_TRUE(ip.ok());
      EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), ip->bytes.begin()));
    }
  }
}

TEST(Keys, Ip6TextKeepsLeadingZeros) {
  Ip6 ip;
  // Byte i gets i - 1, so byte 1 is 00 and byte 15 is 0e. Byte 0 wraps round to ff and is
  // overwritten on the next line.
  for (std::size_t i = 0; i < ip.bytes.size(); ++i) ip.bytes[i] = static_cast<std::uint8_t>(i - 1);
  ip.bytes[0] = 0xfc;
  EXPECT_EQ(ip6_text(ip), "fc00:0102:0304:0506:0708:090a:0b0c:0d0e");
  EXPECT_EQ(ip6_text(Ip6{}), "0000:0000:0000:0000:0000:0000:0000:0000");
}

}  // namespace
}  // namespace vvv
