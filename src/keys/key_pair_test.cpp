/*
 * Generates real random pairs and checks that the private key, public key, digest and address of a
 * pair agree with each other.
 */
#include "keys/key_pair.h"

#include <gtest/gtest.h>

#include "keys/ip6.h"
#include "keys/sodium.h"

namespace vvv {
namespace {

TEST(Keys, GeneratedPairIsConsistentAndValid) {
  // Must come first, since generation requires an initialised library.
  ASSERT_TRUE(sodium_ready());
  const KeyPair first = generate_key_pair();
  EXPECT_EQ(first.digest[0], 0xfc);
  EXPECT_EQ(public_from_private(first.private_key), first.public_key);
  EXPECT_EQ(first.digest, address_digest(first.public_key.bytes));
  const auto ip = ip6_from_key(first.public_key);
  ASSERT_TRUE(ip.ok());
  EXPECT_TRUE(std::equal(ip->bytes.begin(), ip->bytes.end(), first.digest.begin()));

  const KeyPair second = generate_key_pair();
  // Two random keys are equal with negligible probability, so a match would mean that the
  // generator repeats itself.
  EXPECT_NE(second.public_key, first.public_key);
}

}  // namespace
}  // namespace vvv
