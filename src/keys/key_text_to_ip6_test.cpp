/*
 * Runs the conversion over tables of inputs, one for successes and one for failures. The successes
 * cover letter case, prefixes, addresses out of range and an empty key; the failures pin the exact
 * message of each step, including the position that the decoder reports.
 */
#include "keys/key_text_to_ip6.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "keys/test_vectors.h"

namespace vvv {
namespace {

using test_vectors::kKeys;

// Upper-cases everything but the last two characters, since the ".k" suffix is matched in lower
// case only. Writing the bound as `i + 2 < size` avoids unsigned wrap-around for texts shorter
// than two characters.
std::string upper_base32(std::string_view key) {
  std::string out(key);
  for (std::size_t i = 0; i + 2 < out.size(); ++i) out[i] = static_cast<char>(std::toupper(out[i]));
  return out;
}

TEST(Keys, KeyTextToIp6Converts) {
  const std::string fc_key(kKeys[0].key);
  const std::string fc_ip6(kKeys[0].ip6);
  const std::string label = "v21.0000.0000.0260.0027.";
  struct Case {
    std::string text;
    bool prefix;
    std::string expected;
  };
  const Case cases[] = {
      {fc_key, false, fc_ip6},
      {upper_base32(fc_key), false, fc_ip6},
      // No range check: an address outside fc00::/8 is printed all the same.
      {std::string(kKeys[1].key), false, std::string(kKeys[1].ip6)},
      {label + fc_key, true, label + fc_ip6},
      {"." + fc_key, true, "." + fc_ip6},
      // Any decodable length is hashed: the empty key text gives SHA-512 twice of nothing.
      {".k", false, "826d:f068:457d:f5dd:195b:437a:b7e7:739f"},
  };
  for (const auto& c : cases) {
    const auto ip6 = key_text_to_ip6_text(c.text, c.prefix);
    // Stops the test here on failure, because the next line dereferences the result.
    ASSERT_TRUE(ip6.ok()) << c.text << ": " << ip6.error().message();
    EXPECT_EQ(*ip6, c.expected) << c.text;
  }
}

TEST(Keys, KeyTextToIp6Failures) {
  const std::string key(kKeys[0].key);
  const std::string base = key.substr(0, 52);
  struct Case {
    std::string text;
    bool prefix;
    std::string message;
  };
  // Positions count from the start of the key, not of the whole text, so "000" fails at 2 with or
  // without a prefix. Two characters carry 10 bits, enough for one byte; a third makes 15, still
  // one byte, and is surplus. In the 52-character case, 260 bits are given for 256, and the final
  // "2" sets bit 256.
  const Case cases[] = {
      {base, false, R"(invalid key format: missing ".k" suffix)"},
      {base + ".K", false, R"(invalid key format: missing ".k" suffix)"},
      {"", true, R"(invalid key format: missing ".k" suffix)"},
      {key, true, "expected prefix before key"},
      {base.substr(0, 10) + "a" + base.substr(11) + ".k", false,
       "invalid key format: invalid symbol at 10"},
      {std::string(51, '0') + "2.k", false, "invalid key format: non-zero trailing bits at 51"},
      {"000.k", false, "invalid key format: invalid length at 2"},
      {"v1.0000.0000.0000.0001.000.k", true, "invalid key format: invalid length at 2"},
  };
  for (const auto& c : cases) {
    const auto ip6 = key_text_to_ip6_text(c.text, c.prefix);
    ASSERT_FALSE(ip6.ok()) << c.text;
    // Compares whole reports, so an unexpected cause would fail the test as well as a wrong
    // message.
    EXPECT_EQ(ip6.error(), ErrorReport(c.message)) << c.text;
  }
}

}  // namespace
}  // namespace vvv
