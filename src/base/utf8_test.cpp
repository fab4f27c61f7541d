#include "base/utf8.h"

#include <gtest/gtest.h>

namespace vvv {
namespace {

TEST(Utf8, FindsTheFirstIllFormedByte) {
  struct Case {
    std::string bytes;
    std::optional<std::size_t> error;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"plain", std::nullopt},
      {"\xC3\xA9t\xC3\xA9", std::nullopt},   // été
      {"\xF0\x9F\x98\x80", std::nullopt},     // U+1F600
      {"a\xFF", 1},
      {"ab\xC0\xAF", 2},                      // overlong '/'
      {"\xED\xA0\x80", 0},                    // surrogate U+D800
      {"\xF4\x90\x80\x80", 0},                // above U+10FFFF
      {"\xF5\x80\x80\x80", 0},                // no lead byte above F4
      {"\xF7\xBF\xBF\xBF", 0},
      {"\xE0\x80\x80", 0},                    // overlong 3-byte form
      {"\xF0\x80\x80\x80", 0},                // overlong 4-byte form
      // The last scalar value of each length, and the edges of the ranges
      // whose second byte is narrowed.
      {"\xDF\xBF", std::nullopt},                         // U+07FF
      {"\xE0\xA0\x80\xEF\xBF\xBD", std::nullopt},         // U+0800 U+FFFD
      {"\xED\x9F\xBF", std::nullopt},                     // U+D7FF
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", std::nullopt},  // U+10000 U+10FFFF
      {"xy\xE2\x82", 2},                      // truncated
      {"\x80", 0},                            // lone continuation
      // Long ASCII runs are read a word at a time: errors on and around
      // the word boundaries, and after a multi-byte character.
      {"0123456\xFF", 7},
      {"01234567\xFF", 8},
      {"01234567\xFF" "abcdefg", 8},  // first byte of a whole second word
      {"0123456789abcdef\xC3\xA9" "0123456789\xE2\x82", 28},
      {"0123456789abcdef\xC3\xA9" "0123456789", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_error_index(c.bytes), c.error) << c.bytes;
  // A sequence cut off by the end of a view, with its rest just past it.
  const std::string_view euro = "\xE2\x82\xAC";
  EXPECT_EQ(utf8_error_index(euro.substr(0, 2)), 0u);
  EXPECT_EQ(utf8_length(euro.substr(0, 2)), 1u);
}

TEST(Utf8, LossyReplacesMaximalSubparts) {
  EXPECT_EQ(utf8_lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(utf8_lossy("\xE2\x82" "c"), "\xEF\xBF\xBD" "c");
  EXPECT_EQ(utf8_lossy("\xC3\xA9"), "\xC3\xA9");
}

TEST(Utf8, LengthCountsScalarValues) {
  EXPECT_EQ(utf8_length("abc"), 3u);
  EXPECT_EQ(utf8_length("\xC3\xA9t\xC3\xA9"), 3u);
  EXPECT_EQ(utf8_length("\xF0\x9F\x98\x80!"), 2u);
  EXPECT_EQ(utf8_length("0123456789abcdef\xC3\xA9" "0123456"), 24u);
  EXPECT_EQ(utf8_length("01234567\xFF" "89"), 11u);  // an ill-formed byte counts as one
  EXPECT_EQ(utf8_length("\xE2\x82" "c"), 2u);        // a maximal subpart counts as one
}

}  // namespace
}  // namespace vvv
