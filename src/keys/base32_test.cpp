/*
 * Exercises the key base32 codec in both directions. Known vectors fix the bit order, and a sweep
 * over lengths checks that decoding undoes encoding. The failure table compares the error text, so
 * both the kind and the position must be right, and it also fixes which check comes first when a
 * text breaks several rules.
 */
#include "keys/base32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vvv {
namespace {

// Takes two digits per byte; a last unpaired digit would be dropped by the halved size.
std::vector<std::uint8_t> from_hex(const std::string& hex) {
  std::vector<std::uint8_t> out(hex.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  }
  return out;
}

// Vectors from tests/vectors/keys_vectors.py.
TEST(Keys, Base32RoundTripsKnownVectors) {
  struct Case {
    std::string hex;
    std::string text;
  };
  // Bits go out lowest first. 01 gives '1' for bits 0 to 4 and '0' for the rest; in 0001 the set
  // bit is bit 8, which is bit 3 of the second character, hence "0800".
  const Case cases[] = {
      {"", ""},
      {"01", "10"},
      {"ff", "z7"},
      {"0001", "0800"},
      {"123456", "l0fd5"},
      {"ffffffffff", "zzzzzzzz"},
      {"0102030405060708090a", "1j0602n06s1jj481"},
  };
  for (const auto& c : cases) {
    const auto bytes = from_hex(c.hex);
    EXPECT_EQ(key_base32_encode(bytes), c.text) << c.hex;
    const auto decoded = key_base32_decode(c.text);
    ASSERT_TRUE(decoded.ok()) << c.text;
    EXPECT_EQ(*decoded, bytes) << c.text;
  }
}

TEST(Keys, Base32RoundTripsEveryLength) {
  std::vector<std::uint8_t> bytes;
  // Each pass starts with n bytes, so the first one covers empty input. Up to 40 bytes, every
  // remainder modulo 5 occurs, with and without whole groups of eight characters.
  for (int n = 0; n <= 40; ++n) {
    const std::string text = key_base32_encode(bytes);
    EXPECT_EQ(text.size(), key_base32_encoded_size(bytes.size()));
    const auto decoded = key_base32_decode(text);
    ASSERT_TRUE(decoded.ok()) << text;
    EXPECT_EQ(*decoded, bytes);
    bytes.push_back(static_cast<std::uint8_t>(0x9d * n + 7));
  }
}

// The 22 letters plus "00" make 24 characters, exactly 15 bytes, so no trailing bits get in the
// way of the comparison.
TEST(Keys, Base32DecodesUpperCase) {
  const auto lower = key_base32_decode("1j0602n06s1jj481");
  const auto upper = key_base32_decode("1J0602N06S1JJ481");
  ASSERT_TRUE(lower.ok());
  ASSERT_TRUE(upper.ok());
  EXPECT_EQ(*lower, *upper);
  // Every letter of the alphabet in both cases decodes to the same value.
  EXPECT_EQ(*key_base32_decode("BCDFGHJKLMNPQRSTUVWXYZ00"),
            *key_base32_decode("bcdfghjklmnpqrstuvwxyz00"));
}

TEST(Keys, Base32ReportsFailureKindAndPosition) {
  struct Case {
    std::string text;
    std::string failure;
  };
  // "08" holds 10 bits, and '8' sets bit 8, just past the only byte. The two accented letters
  // before 50 zeros are 54 bytes but 52 characters, so the length passes and the symbol fails.
  // Some literals are split because a hexadecimal escape would otherwise swallow the digits after
  // it.
  const Case cases[] = {
      {"0", "invalid length at 0"},
      {"000", "invalid length at 2"},
      {"000000", "invalid length at 5"},
      {"000000000", "invalid length at 8"},
      {"00a", "invalid length at 2"},  // length before symbols
      {"0a", "invalid symbol at 1"},
      {"0000000000a0", "invalid symbol at 10"},
      // Whole groups of eight symbols are decoded together: the first bad
      // symbol is still named, in the first group or in a later one.
      {"00000a00", "invalid symbol at 5"},
      {"0000000000a0000i", "invalid symbol at 10"},
      {"00000000\xff"
       "0000000",
       "invalid symbol at 8"},
      {"e0", "invalid symbol at 0"},
      {"i0o0", "invalid symbol at 0"},
      {"0.", "invalid symbol at 1"},
      // Lengths and positions count UTF-8 characters, not bytes.
      {"\xc3\xa9", "invalid length at 0"},
      {"b\xc3\xa9", "invalid symbol at 1"},
      {"\xc3\xa9\xc3\xa9\xc3\xa9", "invalid length at 2"},
      {"00\xe6\x97\xa5", "invalid length at 2"},
      {"\xc3\xa9\xc3\xa9" + std::string(50, '0'), "invalid symbol at 0"},
      {"0000000\xf0\x9f\x94\x91"
       "000000000b",
       "invalid symbol at 7"},
      {"0\x80", "invalid symbol at 1"},  // a stray continuation byte is a character
      {"\x80\x80", "invalid length at 0"},
      {"08", "non-zero trailing bits at 1"},
      {"z", "invalid length at 0"},
      {"zz", "non-zero trailing bits at 1"},
      {"0a08", "invalid symbol at 1"},  // symbols before trailing bits
      {"0000000000000000000000000000000000000000000000000002", "non-zero trailing bits at 51"},
  };
  for (const auto& c : cases) {
    const auto decoded = key_base32_decode(c.text);
    ASSERT_FALSE(decoded.ok()) << c.text;
    EXPECT_EQ(decoded.error().text(), c.failure) << c.text;
  }
}

TEST(Keys, Base32KeyLengthCarriesBit255InLastCharacter) {
  std::vector<std::uint8_t> key(32, 0);
  // This is bit 31 * 8 + 7 = 255. Character 51 starts at bit 51 * 5 = 255, so it carries that
  // single key bit as its lowest and the text ends in '1'.
  key[31] = 0x80;
  const std::string text = key_base32_encode(key);
  ASSERT_EQ(text.size(), 52u);
  EXPECT_EQ(text, std::string(51, '0') + "1");
}

}  // namespace
}  // namespace vvv
