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
      {"xy\xE2\x82", 2},                      // truncated
      {"\x80", 0},                            // lone continuation
      // Long ASCII runs are read a word at a time: errors on and around
      // the word boundaries, and after a multi-byte character.
      {"0123456\xFF", 7},
      {"01234567\xFF", 8},
      {"0123456789abcdef\xC3\xA9" "0123456789\xE2\x82", 28},
      {"0123456789abcdef\xC3\xA9" "0123456789", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_error_index(c.bytes), c.error) << c.bytes;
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
}

}  // namespace
}  // namespace vvv
