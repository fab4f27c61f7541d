/*
 * Checks the hexadecimal codec and the choice of payload for the combinations of pattern and
 * length. The table tests share one scheme: a row with an expected value must succeed with it, and
 * a row without one must fail with the row's error. Random payloads have no fixed expectation, so
 * their test looks at size and variation only.
 */
#include "tool/commands/payload.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vvv {
namespace {

TEST(Payload, DecodeHex) {
  struct Case {
    std::string text;
    std::optional<std::string> bytes;  // nothing: fails with `error`
    std::string error;
  };
  // Expected bytes that contain a zero are given with their size, as a literal would otherwise end
  // there. "0102 3" has six characters, an even number, so it passes the length check and fails at
  // the blank, index 4.
  const Case cases[] = {
      {"", std::string(), ""},
      {"0a0B", std::string("\x0a\x0b"), ""},
      {"ff00", std::string("\xff\x00", 2), ""},
      {"abc", std::nullopt, "Odd number of digits"},
      // Length is checked before the digits.
      {"xyz", std::nullopt, "Odd number of digits"},
      {"0g", std::nullopt, "Invalid character g at position 1"},
      {"zz", std::nullopt, "Invalid character z at position 0"},
      {"0102 3", std::nullopt, "Invalid character   at position 4"},
      // A byte outside ASCII shows as the character of the byte's value.
      {"\xc3\xa9", std::nullopt, "Invalid character \xc3\x83 at position 0"},
  };
  for (const auto& c : cases) {
    const auto out = decode_hex(c.text);
    // Stops the test on a mismatch, because reading the value of a failed result, or the error of
    // a good one, makes no sense.
    ASSERT_EQ(out.ok(), c.bytes.has_value()) << c.text;
    if (c.bytes) {
      EXPECT_EQ(*out, *c.bytes) << c.text;
    } else {
      EXPECT_EQ(out.error(), ErrorReport(c.error)) << c.text;
    }
  }
}

TEST(Payload, EncodeHexIsLowerCaseTwoDigitsPerByte) {
  // The size 4 is needed: the text begins with a zero byte and would otherwise be empty. The zeros
  // in the result show that small values keep their leading digit.
  EXPECT_EQ(encode_hex(std::string("\x00\x0f\xa0\xff", 4)), "000fa0ff");
  EXPECT_EQ(encode_hex(""), "");
}

TEST(Payload, BuildFromPatternAndLength) {
  struct Case {
    std::optional<std::string> pattern;
    std::optional<std::uint16_t> length;
    std::optional<std::string> payload;  // nothing: fails with `error`
    // Successful rows leave this at its default, and it is not compared for them.
    ErrorReport error{""};
  };
  // With three bytes and length 8 the last copy is cut after two. An empty pattern with length 0
  // succeeds, since there is nothing to fill.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::string()},
      {"010203", std::nullopt, std::string("\x01\x02\x03")},
      {"010203", 8, std::string("\x01\x02\x03\x01\x02\x03\x01\x02")},
      {"010203", 3, std::string("\x01\x02\x03")},
      {"AB", 3, std::string("\xab\xab\xab")},
      {"", std::nullopt, std::string()},
      {"", 0, std::string()},
      {"0102", 1, std::nullopt, ErrorReport("pattern length 2 is longer than length: 1")},
      {"01", 0, std::nullopt, ErrorReport("pattern length 1 is longer than length: 0")},
      {"abc", 8, std::nullopt,
       ErrorReport("Invalid hex pattern").caused_by(std::string("Odd number of digits"))},
      {"0x01", std::nullopt, std::nullopt,
       ErrorReport("Invalid hex pattern")
           .caused_by(std::string("Invalid character x at position 1"))},
      // Repeating nothing never reaches the length.
      {"", 4, std::nullopt, ErrorReport("An empty pattern cannot fill length: 4")},
  };
  for (const auto& c : cases) {
    const auto out = build_payload(c.pattern, c.length);
    // An absent pattern is labelled differently from an empty one.
    const std::string label = c.pattern.value_or("<none>");
    ASSERT_EQ(out.ok(), c.payload.has_value()) << label;
    if (c.payload) {
      EXPECT_EQ(*out, *c.payload) << label;
    } else {
      EXPECT_EQ(out.error(), c.error) << label;
    }
  }
}

TEST(Payload, LengthAloneGivesFreshRandomBytes) {
  const auto a = build_payload(std::nullopt, 64);
  const auto b = build_payload(std::nullopt, 64);
  // Both results must hold a value before they are dereferenced below.
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->size(), 64u);
  // Two draws of 512 bits from an unseeded-by-us source never coincide, and
  // are not a constant fill.
  EXPECT_NE(*a, *b);
  // Compares with the first byte repeated 64 times, whatever that byte is.
  EXPECT_NE(*a, std::string(64, (*a)[0]));
  EXPECT_EQ(build_payload(std::nullopt, 0)->size(), 0u);
  // The largest length a 16-bit option can hold.
  EXPECT_EQ(build_payload(std::nullopt, 65535)->size(), 65535u);
}

}  // namespace
}  // namespace vvv
