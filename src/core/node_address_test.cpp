/*
 * Runs node address text through the parser and the printer. The first test checks the parsed
 * fields and the normalised text, both from the printing function and through fmt. The second
 * feeds texts with one or more bad fields and expects the report for the earliest one, which fixes
 * the order of the checks as well as their wording.
 */
#include "core/node_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vvv {
namespace {

// A key whose text is known (see tests/vectors/keys_vectors.py).
constexpr std::string_view kKey = "23hswzdrzsz2whuw51kuhhjuzydj25dhnsjppxb95fhyy7r65b51.k";

TEST(Core, NodeAddressParsesAndPrints) {
  const std::string key(kKey);
  struct Case {
    std::string text;
    std::uint16_t version;
    std::uint64_t label;
    std::string printed;
  };
  // Printing drops leading zeros of the version and lowers the label's case, so v007.ABCD comes
  // back as v7.abcd. Text after the key's ".k" is ignored, even when it looks like more key, as in
  // "k.k".
  const Case cases[] = {
      {"v21.0000.0000.0260.0027." + key, 21, 0x0260'0027, "v21.0000.0000.0260.0027." + key},
      {"v0.0000.0000.0000.0001." + key, 0, 1, "v0.0000.0000.0000.0001." + key},
      {"v007.ABCD.0000.0000.0001." + key, 7, 0xabcd'0000'0000'0001,
       "v7.abcd.0000.0000.0001." + key},
      {"v65535.0000.0000.0000.0013." + key + " trailing", 65535, 0x13,
       "v65535.0000.0000.0000.0013." + key},
      {"v00000000000000000000021.0000.0000.0000.0013." + key + "k.k", 21, 0x13,
       "v21.0000.0000.0000.0013." + key},
  };
  for (const auto& c : cases) {
    const auto address = parse_node_address(c.text);
    ASSERT_TRUE(address.ok()) << c.text << ": " << address.error().message();
    EXPECT_EQ(address->version, c.version);
    EXPECT_EQ(address->label, RoutingLabel(c.label));
    EXPECT_EQ(public_key_text(address->key), kKey);
    EXPECT_EQ(node_address_text(*address), c.printed);
    EXPECT_EQ(fmt::format("{}", *address), c.printed);
  }
}

TEST(Core, NodeAddressReportsTheFirstBadField) {
  const std::string key(kKey);
  const std::string label = "0000.0000.0000.0013.";
  // Character 51 carries bits 255 to 259, so '2' there sets bit 256, one past the 32 bytes of a
  // key.
  const std::string bad_key = std::string(51, '0') + "2.k";  // bit 256 set
  std::string upper_key = key;
  // Index 5 already holds 'z', so only the case changes; the address pattern takes lower-case keys
  // only.
  upper_key[5] = 'Z';
  struct Case {
    std::string text;
    ErrorReport error;
  };
  // Each text breaks the overall shape, so no field parser is reached and the report quotes the
  // whole text.
  const std::string no_match[] = {
      "",
      " v21." + label + key,
      "21." + label + key,
      "v." + label + key,
      "v-1." + label + key,
      "v21.0000.0000.0013." + key,
      "v21.0000.0000.00013.0001." + key,
      "v21." + label + upper_key,
      "v21." + label + key.substr(0, 52),
      "v21." + label + key.substr(1),
      "v21." + label + "0" + key,  // 53 key characters
  };
  std::vector<Case> cases;
  for (const auto& text : no_match) {
    cases.push_back({text, ErrorReport("Address: " + text + " does not match regex")});
  }
  cases.push_back(
      {"v65536." + label + key,
       ErrorReport("Version does not parse").caused_by("number too large to fit in target type")});
  // This number exceeds 64 bits too, and still gives the same report as 65536.
  cases.push_back(
      {"v99999999999999999999." + label + key,
       ErrorReport("Version does not parse").caused_by("number too large to fit in target type")});
  // Version is checked before the label, the label before the key.
  cases.push_back(
      {"v65536.0000.0000.0000.0000." + bad_key,
       ErrorReport("Version does not parse").caused_by("number too large to fit in target type")});
  // Both label and key are bad here, and the label's report wins.
  cases.push_back({"v1.0000.0000.0000.0000." + bad_key,
                   ErrorReport("Label does not parse").caused_by("Routing label is all-zeroes")});
  cases.push_back({"v1." + label + bad_key,
                   ErrorReport("Key does not parse")
                       .caused_by("Base32 string must encode exactly 255 bits integer in "
                                  "little-endian")});
  // 'a' passes the address pattern, which takes any lower-case letter, but is not in the base32
  // alphabet, so the key parser refuses it.
  cases.push_back({"v1." + label + "a" + key.substr(1),
                   ErrorReport("Key does not parse")
                       .caused_by("Base32 string must encode exactly 255 bits integer in "
                                  "little-endian")});
  for (const auto& c : cases) {
    const auto address = parse_node_address(c.text);
    ASSERT_FALSE(address.ok()) << c.text;
    EXPECT_EQ(address.error(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace vvv
