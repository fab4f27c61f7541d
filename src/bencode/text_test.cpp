/*
 * Pins down the exact text that print_text() writes and the values or failure messages that
 * parse_text() gives back. Most tests are tables of literal cases: printing rows compare whole
 * strings, parsing rows compare Values, and failing rows compare the full message with its line
 * number. Changing a word, a blank or the way lines are counted therefore breaks a row here. The
 * nesting tests build their input in loops, because the printer's wide indents and the parser's
 * depth limit need more levels than a literal can show.
 */
#include "bencode/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vvv {
namespace {

using namespace std::string_literals;

// The second string row shows both edges of the printable range: the blank and } stay as they are,
// while 0x1F and 0x7F are escaped. Its s suffix keeps the final NUL, which a plain char pointer
// would lose. Dict rows come out in key order, so the line feed key is printed ahead of "e"
// although it is listed after it.
TEST(Bencode, PrintsText) {
  struct Case {
    Value value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {Value(-5), "-5"},
      {Value(INT64_MIN), "-9223372036854775808"},
      {Value("a\"\\~\n"), R"("a\x22\x5C\x7E\x0A")"},
      {Value(" }\x1F\x7F\x80\xFF\0"s), R"(" }\x1F\x7F\x80\xFF\x00")"},
      {Value(Dict{}), "{}"},
      {Value(List{}), "[]"},
      {Value(Dict{{"a", Value(1)}, {"b", Value(List{Value(1), Value("x")})}}),
       "{\n"
       "  \"a\": 1,\n"
       "  \"b\": [\n"
       "    1,\n"
       "    \"x\"\n"
       "  ]\n"
       "}"},
      {Value(Dict{{"e", Value(List{})}, {"\n", Value(Dict{})}}),
       "{\n  \"\\x0A\": {},\n  \"e\": []\n}"},
      {Value(List{Value(List{Value(List{Value(0)})})}), "[\n  [\n    [\n      0\n    ]\n  ]\n]"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(c.value), c.expected);

  // Indents wider than the printer's block of blanks.
  Value deep(0);
  std::string expected = "0";
  // Wraps from the inside out, with depth running from 16 down to 0. The first pass puts the 0
  // behind 34 blanks and its closing bracket behind 32; the last puts the element behind 2 and the
  // bracket at the margin. The opening bracket gets no indent here, since the enclosing pass
  // supplies it.
  for (std::size_t depth = 17; depth-- > 0;) {
    deep = Value(List{std::move(deep)});
    std::string outer = "[\n";
    outer.append(2 * (depth + 1), ' ').append(expected).append("\n");
    outer.append(2 * depth, ' ').append("]");
    expected = std::move(outer);
  }
  EXPECT_EQ(text_of(deep), expected);
}

// The line feed is pushed first and ends up last, because a Message grows at its front. At depth 2
// the element is indented by 6 blanks and the closing bracket by 4, but the opening bracket by
// none: the caller has already placed the cursor there.
TEST(Bencode, PrintsAtDepthBeforeExistingContent) {
  Message m;
  m.push("\n");
  print_text(m, Value(List{Value(1)}), 2);
  EXPECT_EQ(m.to_bytes(), "[\n      1\n    ]\n");
}

TEST(Bencode, ParsesText) {
  struct Case {
    std::string text;
    Value expected;
  };
  // Parsing stops after the first value, so 12abc gives 12 and what follows is ignored. A repeated
  // key keeps its last value, and the expected Dicts may list keys in any order because they are
  // sorted. A plus sign may stand for the first of the two hex digits, so \x+A is byte 10, and a
  // string left open ends with the text.
  const std::vector<Case> cases = {
      {"42", Value(42)},
      {"-17", Value(-17)},
      {"007", Value(7)},
      {"-0", Value(0)},
      {"-9223372036854775808", Value(INT64_MIN)},
      {"12abc", Value(12)},
      {"1+2", Value(1)},
      {"[]", Value(List{})},
      {"{}", Value(Dict{})},
      {" \t[ 1 , \"a\" ,[ ] ]", Value(List{Value(1), Value("a"), Value(List{})})},
      {R"({"a":1,"a" : 2,"b":{ "c" :[-3]}})",
       Value(Dict{{"a", Value(2)}, {"b", Value(Dict{{"c", Value(List{Value(-3)})}})}})},
      {R"({"c":1,"a":2,"c":3,"b":{"y":0,"x":[]}})",
       Value(Dict{{"a", Value(2)},
                  {"b", Value(Dict{{"x", Value(List{})}, {"y", Value(0)}})},
                  {"c", Value(3)}})},
      // Strings: escapes, raw bytes, unterminated.
      {R"("ab\x41")", Value("abA")},
      {R"("\x+A\x0a\xfF")", Value("\n\n\xFF")},
      {"\"line\nfeed \xC3\xA9\"", Value("line\nfeed \xC3\xA9")},
      {"\"open", Value("open")},
      {"\"trail\\", Value("trail")},
      {R"("\x41)", Value("A")},  // an escape that ends the text
      // Blanks and comments.
      {"// note\n5", Value(5)},
      {"/* a\n*b */ 6", Value(6)},
      {"/x7", Value(7)},
      {"[1 // one\n, /* two */ 2]", Value(List{Value(1), Value(2)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = parse_text(c.text);
    // Stops the test before a failed result is dereferenced below.
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, c.expected);
  }
}

TEST(Bencode, TextParseFailures) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Rows with an odd byte show how it is reported: 0xE9 appears in the message as the two-byte
  // UTF-8 form of U+00E9. One input is split into two literals because the compiler would
  // otherwise read the 1 after \xFF as a further hex digit.
  const std::vector<Case> cases = {
      {"", "Ran out of content while parsing at line 1"},
      {" // only\n /* c */ \n", "Ran out of content while parsing at line 3"},
      {"/* a **/ 1", "Ran out of content while parsing at line 1"},
      {"/", "Ran out of content while parsing at line 1"},
      {"[1,", "Ran out of content while parsing at line 1"},
      {"x", "Unexpected char x at line 1"},
      {"\r1", "Unexpected char \r at line 1"},
      {"\xE9", "Unexpected char \xC3\xA9 at line 1"},
      {"-", "Invalid integer at line 1"},
      {"1-2", "Invalid integer at line 1"},
      {"--1", "Invalid integer at line 1"},
      {"9223372036854775808", "Invalid integer at line 1"},
      {R"("\x4)", "Incomplete hex escape at line 1"},
      {"\"\\x\xFF"
       "1\"",
       "Invalid hex escape at line 1"},
      {R"("\xZZ")", "Invalid hex digits at line 1"},
      {R"("\x1+")", "Invalid hex digits at line 1"},
      {R"("\q")", "String: Invalid escape sequence: '\\q' at line 1"},
      {"[1 2]", "List: Expecting ',' but got '2' at line 1"},
      {"[1,]", "List: Unexpected trailing ',' at line 1"},
      {"[,1]", "List: Unexpected comma at line 1"},
      {"[x]", "List: Unexpected character 'x' at line 1"},
      {R"({"a" 1})", "Dict: Expecting ':' but got '1' at line 1"},
      {R"({"a"::1})", "Dict: Expected value but got duplicate ':' at line 1"},
      {R"({"a":x})", "Dict: Unexpected character 'x', exppecting value at line 1"},
      {"{a:1}", "Dict: Unexpected character 'a' at line 1"},
      {R"({"a":1 "b":2})", "Dict: Expecting ',' but got '\"' at line 1"},
      {R"({"a":1,})", "Dict: Unexpected trailing ',' at line 1"},
      {R"({,})", "Dict: Unexpected comma at line 1"},
      // Line counting: line feeds in blanks and line comments count; those in
      // strings, block comments and after a lone '/' do not.
      {"// c\n[\n1\n2]", "List: Expecting ',' but got '2' at line 4"},
      {"[\"a\nb\" x]", "List: Expecting ',' but got 'x' at line 1"},
      {"/*\n\n*/ x", "Unexpected char x at line 1"},
      {"/\nx", "Unexpected char x at line 1"},
      // A failure deep inside ends the whole parse unchanged.
      {"{\"a\":[\n{\"b\":[1,]}]}", "List: Unexpected trailing ',' at line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = parse_text(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), c.message);
    // A parse failure is a single message; detail belongs in its text, not in a cause.
    EXPECT_TRUE(r.error().causes().empty());
  }
}

TEST(Bencode, TextNestingIsBounded) {
  // Depths 0..kMaxTextDepth parse; one more level fails instead of exhausting
  // the stack, as does a long run of brackets from the command line.
  const auto nested = [](std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
  };
  EXPECT_TRUE(parse_text(nested(kMaxTextDepth + 1)));
  // 1001 pairs reach depth 1000, the deepest allowed; the 1002nd pair would sit at depth 1001.
  EXPECT_EQ(parse_text(nested(kMaxTextDepth + 2)).error().message(),
            "Exceeded nesting depth limit at line 1");
  EXPECT_EQ(parse_text(std::string(100000, '[')).error().message(),
            "Exceeded nesting depth limit at line 1");
  // A Dict needs a string key first, so the second brace is refused before depth matters. Reaching
  // the limit through Dicts takes a key and a colon per level, as built below.
  EXPECT_EQ(parse_text(std::string(100000, '{')).error().message(),
            "Dict: Unexpected character '{' at line 1");
  std::string dicts;
  for (int i = 0; i < 100000; ++i) dicts += "{\"\":";
  EXPECT_EQ(parse_text(dicts).error().message(), "Exceeded nesting depth limit at line 1");
}

}  // namespace
}  // namespace vvv
