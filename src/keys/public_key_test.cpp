/*
 * Checks parsing and printing of public keys against known texts, then the error messages. Parsing
 * has two stages, a pattern search and a decoding from the front, and the tests are chosen to show
 * which stage accepts or refuses a text. The last test also checks that an error can serve as the
 * cause of a report.
 */
#include "keys/public_key.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "keys/test_vectors.h"

namespace vvv {
namespace {

using test_vectors::kKeys;

TEST(Keys, PublicKeyTextRoundTrips) {
  // All the vectors must parse, even those whose address is out of range, since parsing does not
  // look at the address.
  for (const auto& v : kKeys) {
    const auto key = parse_public_key(v.key);
    ASSERT_TRUE(key.ok()) << v.key;
    EXPECT_EQ(public_key_text(*key), v.key);
  }
  PublicKey top;
  // The first 51 characters hold 5 bits each, bits 0 to 254, so the top bit of byte 31 is the
  // lowest bit of character 52 and prints as "1".
  top.bytes[31] = 0x80;  // bit 255 lands in the last character
  EXPECT_EQ(public_key_text(top), std::string(51, '0') + "1.k");
}

TEST(Keys, PublicKeyParseIgnoresTextAfterKey) {
  const std::string key(kKeys[0].key);
  // The pattern is not anchored at its end, so trailing text does not prevent a match, and only
  // the first 52 characters are decoded.
  const auto parsed = parse_public_key(key + " and more");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(public_key_text(*parsed), key);
}

TEST(Keys, PublicKeyParseDecodesFromTheFirstByte) {
  // The pattern is found one character in, but decoding starts at byte 0.
  const std::string zero(kKeys[2].key);
  const auto shifted = parse_public_key("1" + zero);
  ASSERT_TRUE(shifted.ok());
  PublicKey expected;
  // The decoded part is "1" and 51 zeros. The first character holds the lowest five bits, so byte
  // 0 becomes 1 and the last two characters of the text's zeros and suffix play no part.
  expected.bytes[0] = 1;
  EXPECT_EQ(*shifted, expected);
}

TEST(Keys, PublicKeyParseRefusesBadTexts) {
  const std::string key(kKeys[1].key);
  std::string upper = key;
  // Stops at 52 to keep ".k" in lower case, so that the refusal comes from the key's letters and
  // not from the suffix.
  for (std::size_t i = 0; i < 52; ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
  struct Case {
    std::string text;
    KeyError error;
  };
  // The pattern is tried first, so BadString means that no match was found anywhere. The
  // NotDecodableString rows do match, some of them only after the extra leading bytes, and then
  // fail in decoding.
  const Case cases[] = {
      {"", KeyError::BadString},
      {upper, KeyError::BadString},
      {key.substr(1), KeyError::BadString},      // 51 characters
      {key.substr(0, 52), KeyError::BadString},  // no ".k"
      {key.substr(0, 52) + ".K", KeyError::BadString},
      {key.substr(0, 30) + "-" + key.substr(31), KeyError::BadString},
      {std::string(51, '0') + "2.k", KeyError::NotDecodableString},  // bit 256 set
      {"a" + key, KeyError::NotDecodableString},                     // 'a' is not base32
      {"\xc3\xa9" + key, KeyError::NotDecodableString},              // cut through a character
  };
  for (const auto& c : cases) {
    const auto parsed = parse_public_key(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error(), c.error) << c.text;
  }
}

TEST(Keys, KeyErrorMessages) {
  struct Case {
    KeyError error;
    std::string message;
  };
  const Case cases[] = {
      {KeyError::NotDecodableString,
       "Base32 string must encode exactly 255 bits integer in little-endian"},
      {KeyError::BadString, "Wrong string format"},
      {KeyError::ResultingIp6OutOfValidRange, "Resulting IP6 address must start with 0xFC byte"},
      {KeyError::InvalidLength, "Byte array must be exactly 16 bytes long"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    // Passing the error straight to caused_by exercises its implicit conversion to a report.
    const ErrorReport report = ErrorReport("Key does not parse").caused_by(c.error);
    EXPECT_EQ(report.causes(), std::vector<std::string>{c.message});
  }
}

}  // namespace
}  // namespace vvv
