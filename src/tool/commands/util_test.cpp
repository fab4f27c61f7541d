/*
 * Runs the three key utility commands in process and compares their whole output or error text
 * with known answers. Tables of cases go through check(), with separate tests for inputs that must
 * succeed and those that must fail; expected addresses and public keys come from the shared test
 * vectors. Key generation has no fixed answer, so its line is checked for layout and then fed
 * through the other two commands, which must give back the same public key and address.
 */
#include "tool/commands/util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "keys/test_vectors.h"

namespace vvv {
namespace {

using test_vectors::kKeys;
using test_vectors::kPairs;

struct Case {
  std::vector<std::string> args;
  std::string expected;  // the output, or the error message
};

// Both commands that take keys share this signature, so one helper serves them. The ASSERT must
// come before the dereference, which needs a value; when it fails it leaves only this function,
// and the caller's loop goes on to the next case.
void check(Result<std::string> (*command)(const std::vector<std::string>&), const Case& c,
           bool ok) {
  const auto out = command(c.args);
  ASSERT_EQ(out.ok(), ok) << c.expected;
  if (ok) {
    EXPECT_EQ(*out, c.expected);
  } else {
    EXPECT_EQ(out.error(), ErrorReport(c.expected));
  }
}

std::string upper_base32(std::string_view key) {
  std::string out(key);
  // Stops before the last two characters: the suffix must stay ".k", since ".K" is refused as a
  // missing suffix. For 54 characters, indexes 0 to 51 are raised.
  for (std::size_t i = 0; i + 2 < out.size(); ++i) out[i] = static_cast<char>(std::toupper(out[i]));
  return out;
}

TEST(Util, Key2Ip6PrintsOneLinePerKey) {
  const std::string fc(kKeys[0].key);
  const std::string other(kKeys[1].key);
  const std::string upper = upper_base32(fc);
  const Case cases[] = {
      {{fc}, fc + " " + std::string(kKeys[0].ip6) + "\n"},
      // No range check: an address outside fc00::/8 is printed.
      {{other, fc},
       other + " " + std::string(kKeys[1].ip6) + "\n" + fc + " " + std::string(kKeys[0].ip6) +
           "\n"},
      // Upper-case base32 gives the same address; the text is repeated as typed.
      {{upper}, upper + " " + std::string(kKeys[0].ip6) + "\n"},
  };
  for (const auto& c : cases) check(key2ip6_output, c, true);
}

TEST(Util, Key2Ip6Failures) {
  const std::string key(kKeys[0].key);
  const std::string base = key.substr(0, 52);
  const std::string short_key = key.substr(1);
  const std::string long_key = "0" + key;
  // 10 + 1 + 41 symbols and the suffix keep the length at 54, so the length check passes and the
  // bad symbol is reported at 10.
  const std::string bad_symbol = base.substr(0, 10) + "a" + base.substr(11) + ".k";
  const std::string accented = "\xc3\xa9" + base.substr(1) + ".k";        // 54 characters, 55 bytes
  // One character short but 54 bytes long: counting bytes would let it past the length check.
  const std::string accented_short = "\xc3\xa9" + base.substr(2) + ".k";  // 53 characters
  const Case cases[] = {
      {{key, short_key}, "argument 1 [" + short_key + "] is too short to be a valid public key"},
      {{long_key}, "argument 0 [" + long_key + "] is too long to be a valid public key"},
      {{""}, "argument 0 [] is too short to be a valid public key"},
      {{base + "xy"}, "argument 0 [" + base + R"(xy]: invalid key format: missing ".k" suffix)"},
      {{base + ".K"}, "argument 0 [" + base + R"(.K]: invalid key format: missing ".k" suffix)"},
      {{key, key, bad_symbol},
       "argument 2 [" + bad_symbol + "]: invalid key format: invalid symbol at 10"},
      {{std::string(51, '0') + "2.k"},
       "argument 0 [" + std::string(51, '0') +
           "2.k]: invalid key format: non-zero trailing bits "
           "at 51"},
      {{accented}, "argument 0 [" + accented + "]: invalid key format: invalid symbol at 0"},
      {{accented_short},
       "argument 0 [" + accented_short + "] is too short to be a valid public key"},
  };
  for (const auto& c : cases) check(key2ip6_output, c, false);
}

TEST(Util, Priv2PubPrintsOneLinePerKey) {
  std::string upper(kPairs[0].private_hex);
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  const std::string first = std::string(kPairs[0].public_key) + "\n";
  // Filled from every pair, so one call must convert them all and keep their order.
  Case all{{}, ""};
  for (const auto& v : kPairs) {
    all.args.emplace_back(v.private_hex);
    all.expected += std::string(v.public_key) + "\n";
  }
  const Case cases[] = {
      {{std::string(kPairs[0].private_hex)}, first},
      {{upper}, first},
      all,
  };
  for (const auto& c : cases) check(priv2pub_output, c, true);
}

TEST(Util, Priv2PubFailures) {
  const std::string good(kPairs[1].private_hex);
  const std::string short_hex = good.substr(1);
  const std::string long_hex = good + "0";
  // Still 64 characters, so the refusal has to come from the hex decoding and not from the length
  // check.
  const std::string with_g = good.substr(0, 63) + "g";
  const std::string accented = "\xc3\xa9" + good.substr(1);  // 64 characters
  // The rejected text stays out of the message: it may be most of a secret key.
  const Case cases[] = {
      {{good, short_hex},
       "argument 1 [63 characters, not shown] is too short to be a valid private key"},
      {{long_hex}, "argument 0 [65 characters, not shown] is too long to be a valid private key"},
      {{with_g}, "argument 0 [64 characters, not shown] is not a valid hexadecimal string"},
      {{accented}, "argument 0 [64 characters, not shown] is not a valid hexadecimal string"},
      {{"-"}, "argument 0 [1 character, not shown] is too short to be a valid private key"},
  };
  for (const auto& c : cases) check(priv2pub_output, c, false);
}

TEST(Util, KeygenLineRoundTripsThroughTheOtherCommands) {
  const auto line = keygen_output();
  ASSERT_TRUE(line.ok());
  // 160 in all; the fixed widths put the public key at 65 and the address at 64 + 1 + 54 + 1 =
  // 120. The address is 39 wide because its eight groups are written in full: 8 * 4 digits and 7
  // colons.
  ASSERT_EQ(line->size(), 64u + 1 + 54 + 1 + 39 + 1);
  ASSERT_EQ(line->back(), '\n');
  const std::string private_hex = line->substr(0, 64);
  const std::string public_key = line->substr(65, 54);
  const std::string ip6 = line->substr(120, 39);
  EXPECT_EQ((*line)[64], ' ');
  EXPECT_EQ((*line)[119], ' ');
  EXPECT_EQ(ip6.substr(0, 2), "fc");
  EXPECT_EQ(private_hex.find_first_not_of("0123456789abcdef"), std::string::npos);

  const auto pub = priv2pub_output({private_hex});
  ASSERT_TRUE(pub.ok());
  EXPECT_EQ(*pub, public_key + "\n");
  const auto addr = key2ip6_output({public_key});
  ASSERT_TRUE(addr.ok());
  EXPECT_EQ(*addr, public_key + " " + ip6 + "\n");
}

}  // namespace
}  // namespace vvv
