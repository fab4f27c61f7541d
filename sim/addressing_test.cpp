/*
 * Checks the key, address and label conversions against fixed texts, by round trips and with
 * malformed input, then checks the two key generators. The fixture prepares libsodium before each
 * test, since hashing and key generation depend on it.
 */
#include "addressing.h"

#include <gtest/gtest.h>
#include <sodium.h>

namespace vvv::sim {
namespace {

class SimAddressing : public ::testing::Test {
 protected:
  // sodium_init() returns 1 when the library is already initialised, as happens from the second
  // test in a process on, so only a negative result is a failure.
  void SetUp() override { ASSERT_GE(sodium_init(), 0); }
};

// Keys and addresses computed by an independent implementation (Python
// hashlib and its own base32); the second address does not start with fc.
TEST_F(SimAddressing, KeyTextAndAddressMatchKnownVectors) {
  struct Case {
    const char* key;
    const char* ip6;
  };
  const Case cases[] = {
      {"23hswzdrzsz2whuw51kuhhjuzydj25dhnsjppxb95fhyy7r65b51.k",
       "fc10:f83f:fed2:e22f:3c77:a654:0d54:2373"},
      {"umg9qb5608bdvhggkbltf5806bd8mnjd15100mfrdf2bxl9plxl0.k",
       "6e42:a579:1231:3ec9:f40f:497c:af57:4808"},
  };
  for (const auto& c : cases) {
    const auto key = parse_key_text(c.key);
    ASSERT_TRUE(key.has_value()) << c.key;
    EXPECT_EQ(key_text(*key), c.key);
    EXPECT_EQ(ip6_text(ip6_of(*key)), c.ip6);
  }
}

TEST_F(SimAddressing, RefusesMalformedKeyTexts) {
  const std::string good = "23hswzdrzsz2whuw51kuhhjuzydj25dhnsjppxb95fhyy7r65b51.k";
  // In order: a missing final letter, one character too many, a letter outside the alphabet, a
  // last symbol whose value 2 would set bit 256, and a suffix in the wrong case.
  for (const std::string& bad : {good.substr(0, 53), good + "x", "a" + good.substr(1),
                                 good.substr(0, 51) + "2.k", good.substr(0, 52) + ".K"}) {
    EXPECT_FALSE(parse_key_text(bad).has_value()) << bad;
  }
}

TEST_F(SimAddressing, LabelsAndFullAddresses) {
  EXPECT_EQ(parse_label("0000.0000.0260.0027"), 0x02600027U);
  EXPECT_EQ(parse_label("FFFF.0000.0000.0001"), 0xFFFF000000000001U);
  EXPECT_EQ(label_text(0x02600027U), "0000.0000.0260.0027");
  // The first two have 18 and 20 characters instead of 19; the others have the right length but a
  // space for a digit, or colons for dots.
  for (const char* bad : {"0000.0000.0260.027", "0000.0000.0260.00270", " 000.0000.0260.0027",
                          "0000:0000:0260:0027"}) {
    EXPECT_FALSE(parse_label(bad).has_value()) << bad;
  }
  const auto key = parse_key_text("23hswzdrzsz2whuw51kuhhjuzydj25dhnsjppxb95fhyy7r65b51.k");
  ASSERT_TRUE(key.has_value());
  const std::string address = full_address(21, 0x13, *key);
  EXPECT_EQ(address,
            "v21.0000.0000.0000.0013.23hswzdrzsz2whuw51kuhhjuzydj25dhnsjppxb95fhyy7r65b51.k");
  EXPECT_EQ(key_of_full_address(address), key);
  // Without its "v" the text starts with a digit and is refused at once; the next case has the "v"
  // but no version digits after it.
  EXPECT_FALSE(key_of_full_address(address.substr(1)).has_value());
  EXPECT_FALSE(key_of_full_address("v.0000.0000.0000.0013." + key_text(*key)).has_value());
}

TEST_F(SimAddressing, GeneratedKeysHaveFcAddresses) {
  const KeyPair pair = generate_key_pair();
  EXPECT_EQ(ip6_of(pair.public_key)[0], 0xFC);
  KeyBytes derived{};
  // Deriving the public half again from the private one shows that the two belong together.
  ASSERT_EQ(crypto_scalarmult_base(derived.data(), pair.private_key.data()), 0);
  EXPECT_EQ(derived, pair.public_key);

  // The fixed seed makes the run repeatable, and the second key differs because the first call
  // advanced the generator.
  std::mt19937_64 rng(7);
  const KeyBytes a = synthetic_key(rng);
  const KeyBytes b = synthetic_key(rng);
  EXPECT_NE(a, b);
  EXPECT_EQ(ip6_of(a)[0], 0xFC);
  EXPECT_EQ(parse_key_text(key_text(a)), a);
}

}  // namespace
}  // namespace vvv::sim
