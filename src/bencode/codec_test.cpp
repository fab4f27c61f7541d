/*
 * Pins the codec's behaviour with tables that pair wire strings with values or with full error
 * chains. The decoding tables go through both a Message and decode_bytes, so the two input paths
 * must agree, and a further test moves a chunk boundary through each of its inputs. Encoding is
 * compared with literal bytes, long outputs and padding included. Since push and encode prepend to
 * a Message while decode reads from its front, the tests put the later bytes in first and then
 * check what decode leaves.
 */
#include "bencode/codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vvv {
namespace {

using namespace std::string_literals;

// Depth counts from 0, so the innermost list sits at depth levels - 1 and `inner` at depth levels.
// With 33 levels an empty innermost list is at depth 32 and still decodes, while an integer inside
// it would be at depth 33 and is refused.
std::string nested_lists(int levels, const std::string& inner) {
  return std::string(levels, 'l') + inner + std::string(levels, 'e');
}

TEST(Bencode, DecodesValidForms) {
  struct Case {
    std::string input;
    Value expected;
    std::string rest;  // bytes left in the Message
  };
  // Some accepted forms differ from what the encoder writes without padding: unsorted or repeated
  // dict keys, leading zeros in the first key's length (d00001:a), or no length digits at all
  // (d:i1ee). The zeros are legal only for the first key of the outermost dict;
  // DecodeFailuresInOrder has them refused for a second key and for a dict inside a list.
  const std::vector<Case> cases = {
      {"i0e", Value(0), ""},
      {"i42e", Value(42), ""},
      {"i-7e", Value(-7), ""},
      {"i9223372036854775807e", Value(INT64_MAX), ""},
      {"i-9223372036854775808e", Value(INT64_MIN), ""},
      {"i999999999999999999e", Value(std::int64_t{999999999999999999}), ""},
      {"i-1000000000000000000e", Value(std::int64_t{-1000000000000000000}), ""},
      {"i10e", Value(10), ""},
      {"10:0123456789", Value("0123456789"), ""},
      {"0:", Value(""), ""},
      {"4:txid", Value("txid"), ""},
      {"3:\0\xFF\n"s, Value("\0\xFF\n"s), ""},
      {"le", Value(List{}), ""},
      {"li1e3:abce", Value(List{Value(1), Value("abc")}), ""},
      {"de", Value(Dict{}), ""},
      {"d1:ai1e1:bli2eee", Value(Dict{{"a", Value(1)}, {"b", Value(List{Value(2)})}}), ""},
      {"d1:bi1e1:ai2ee", Value(Dict{{"a", Value(2)}, {"b", Value(1)}}), ""},
      {"d1:ai1e1:ai2ee", Value(Dict{{"a", Value(2)}}), ""},
      // Out of order with repeats: sorted, and the later of equal keys wins.
      {"d1:ci1e1:bi2e1:ai3e1:bi4ee", Value(Dict{{"a", Value(3)}, {"b", Value(4)}, {"c", Value(1)}}),
       ""},
      {"d1:bd1:yi1e1:xi2ee1:ai3ee",
       Value(Dict{{"a", Value(3)}, {"b", Value(Dict{{"x", Value(2)}, {"y", Value(1)}})}}), ""},
      {"d:i1ee", Value(Dict{{"", Value(1)}}), ""},
      {"d00001:ai1ee", Value(Dict{{"a", Value(1)}}), ""},
      {"d0:i1ee", Value(Dict{{"", Value(1)}}), ""},
      {"i1ei2e", Value(1), "i2e"},
      {"4:spamextra", Value("spam"), "extra"},
      {nested_lists(33, ""),
       [] {
         Value v(List{});
         for (int i = 0; i < 32; ++i) v = Value(List{v});
         return v;
       }(),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Message m;
    m.push(c.input);
    auto r = decode(m);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, c.expected);
    EXPECT_EQ(m.to_bytes(), c.rest);
    // Contiguous bytes take the decoder's other input path.
    auto from_bytes = decode_bytes(c.input);
    ASSERT_TRUE(from_bytes) << from_bytes.error().message();
    EXPECT_EQ(*from_bytes, c.expected);
  }
}

TEST(Bencode, DecodeFailuresInOrder) {
  struct Case {
    std::string input;
    std::vector<std::string> chain;  // message, then causes
  };
  const std::string eof = "EOF reading byte";
  // Bytes from 0x80 up appear in messages as the UTF-8 form of the code point with the same
  // number, so \xE9 is expected as \xC3\xA9. String lengths overflow at 2^64: 18446744073709551616
  // is refused as a number, while 18446744073709551615 is read and fails only for lack of content.
  // The end of input is reported by position: i and i- get an outer message, i12 just the bare
  // one.
  const std::vector<Case> cases = {
      // Integers.
      {"i00e", {"Leading zeros are illegal"}},
      {"i01e", {"Leading zeros are illegal"}},
      {"i-01e", {"Leading zeros are illegal"}},
      {"i0xe", {"Leading zeros are illegal"}},
      {"i-0e", {"Negative zero is illegal"}},
      {"ie", {"Integers must have a body"}},
      {"i-e", {"Integers must have a body"}},
      {"i1xe", {"Invalid character in integer: x"}},
      {"i--1e", {"Invalid character in integer: -"}},
      {"i1\xE9", {"Invalid character in integer: \xC3\xA9"}},
      {"i9223372036854775808e", {"Integer overflow"}},
      {"i-9223372036854775809e", {"Integer overflow"}},
      {"i99999999999999999999e", {"Integer overflow"}},
      // Strings and keys.
      {"00:", {"Leading zeros not allowed in string length"}},
      {"01:a", {"Leading zeros not allowed in string length"}},
      {"3a", {"Invalid character in string length: a"}},
      {"18446744073709551616:", {"String length overflow"}},
      {"ld01:ai1eee", {"Leading zeros not allowed in string length"}},
      {"d1:ai1e01:bi2ee", {"Leading zeros not allowed in string length"}},
      {"di1ei2ee", {"Invalid character in string length: i"}},
      {"dx:i1ee", {"Invalid character in string length: x"}},
      {"d1:ai1e1x:i2ee", {"Invalid character in string length: x"}},
      // Structure.
      {"d1:ae", {"Unexpected character in message: e"}},
      {"e", {"Unexpected character in message: e"}},
      {"\x80", {"Unexpected character in message: \xC2\x80"}},
      {"\x7F", {"Unexpected character in message: \x7F"}},  // the last one-byte character
      {"d1:a:e", {"Unexpected character in message: :"}},
      {nested_lists(34, ""), {"Exceeded nesting depth limit"}},
      {nested_lists(33, "i1e"), {"Exceeded nesting depth limit"}},
      {"d1:a" + nested_lists(33, "") + "e", {"Exceeded nesting depth limit"}},
      // Running out of bytes.
      {"", {eof}},
      {"d", {"EOF reading dict", eof}},
      {"d1:ai1e", {"EOF reading dict", eof}},
      {"l", {"EOF reading list", eof}},
      {"li1e", {"EOF reading list", eof}},
      {"i", {"EOF reading int", eof}},
      {"i-", {"EOF reading negative int", eof}},
      {"i12", {eof}},
      {"12", {"EOF reading string len", eof}},
      {"d1", {"EOF reading string len", eof}},
      {"3:ab", {"EOF reading string content"}},
      // A huge declared length must fail without reserving memory for it.
      {"18446744073709551615:abc", {"EOF reading string content"}},
      {"9999999999999999999:abc", {"EOF reading string content"}},
      {"d3:keyi12345678901234567e", {"EOF reading dict", eof}},
      {"i12345678901234567x", {"Invalid character in integer: x"}},
      {"d1:a", {eof}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Message m;
    m.push(c.input);
    for (auto r : {decode_bytes(c.input), decode(m)}) {
      ASSERT_FALSE(r);
      std::vector<std::string> chain = {r.error().message()};
      // Joining message and causes into one vector also catches a missing or additional cause: d
      // needs exactly "EOF reading dict" followed by "EOF reading byte".
      chain.insert(chain.end(), r.error().causes().begin(), r.error().causes().end());
      EXPECT_EQ(chain, c.chain);
    }
  }
}

TEST(Bencode, FailureLeavesUnreadBytes) {
  Message m;
  m.push("li1ex2:ab");
  // The l, i1e and the offending x have been read by the time decoding fails, and a failure does
  // not put them back, so only 2:ab remains.
  EXPECT_FALSE(decode(m));
  EXPECT_EQ(m.to_bytes(), "2:ab");
}

// The Message keeps its bytes in chunks; wherever a chunk ends inside the
// input, decoding gives the same value or failure and consumes the same bytes.
// Every chunk but the first is full, so zeros follow the input; the decoder
// never reads more than a few of them.
TEST(Bencode, DecodeIgnoresWhereChunksEnd) {
  const std::vector<std::string> inputs = {
      "d4:addr11:v20.0000.0013:lladdr18:receivedOutOfRangei-42ee",
      "li1ei22e3:abcd0:1:\xFF"  // NOLINT(bugprone-suspicious-missing-comma): split after \xFF
      "elee"
      "trailing",
      "d1:bi1e1:ai2e1:bi3ee",
      "d00003:keyi1ee",
      "i123x",
      "d3:key",
      "3:ab",
      "li12",
      "d1:a" + nested_lists(33, "") + "e",
  };
  for (const std::string& input : inputs) {
    Message one_chunk;
    // The split Messages below have zeros after the input, so the reference needs them too.
    // Without them li12 would run out of bytes here but meet a zero byte there, and the two errors
    // would differ.
    one_chunk.push(input + std::string(64, '\0'));
    const std::size_t before = one_chunk.size();
    const auto expected = decode(one_chunk);
    const std::size_t expected_consumed = before - one_chunk.size();
    for (std::size_t k = 1; k < input.size(); ++k) {
      SCOPED_TRACE(input + " split at " + std::to_string(k));
      // The later bytes fill one chunk exactly; the first k sit in another.
      Message m;
      std::string later = input.substr(k);
      // Once this push has filled its chunk there is no room left in it, so the next push has to
      // open another one in front.
      later.resize(Message::kChunkSize, '\0');
      m.push(later);
      m.push(input.substr(0, k));
      ASSERT_EQ(m.chunk_count(), 2u);
      const auto got = decode(m);
      ASSERT_EQ(got.ok(), expected.ok());
      if (got) {
        EXPECT_EQ(*got, *expected);
      } else {
        EXPECT_EQ(got.error(), expected.error());
      }
      // The Message began with k + kChunkSize bytes, so whatever is missing now was consumed. This
      // is compared for failures as well as for values.
      EXPECT_EQ(k + Message::kChunkSize - m.size(), expected_consumed);
    }
  }
}

TEST(Bencode, EncodesCanonicalForm) {
  struct Case {
    Value value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {Value(0), "i0e"},
      {Value(-42), "i-42e"},
      {Value(INT64_MAX), "i9223372036854775807e"},
      {Value(INT64_MIN), "i-9223372036854775808e"},
      {Value(""), "0:"},
      {Value("h\xC3\xA9"), "3:h\xC3\xA9"},
      {Value(List{}), "le"},
      {Value(Dict{}), "de"},
      {Value(List{Value(1), Value("abc"), Value(List{})}), "li1e3:abclee"},
      {Value(Dict{{"b", Value(1)}, {"a", Value(2)}, {"", Value(Dict{})}}), "d0:de1:ai2e1:bi1ee"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode_to_bytes(c.value), c.expected);
  }
  // Encodings longer than the encoder's staging buffer, in many short
  // tokens or with one long string.
  List many;
  std::string expected = "l";
  for (int i = 0; i < 500; ++i) {
    many.emplace_back("item" + std::to_string(i));
    expected += std::to_string(4 + std::to_string(i).size()) + ":item" + std::to_string(i);
  }
  expected += "e";
  EXPECT_EQ(encode_to_bytes(Value(many)), expected);
  const std::string long_text(5000, 'x');
  EXPECT_EQ(encode_to_bytes(Value(List{Value(1), Value(long_text)})),
            "li1e5000:" + long_text + "e");
  // A dict whose widest entries meet the buffer's edge at every offset (a
  // string entry of growing length shifts them).
  for (std::size_t n = 0; n <= 40; ++n) {
    Dict dict;
    std::string expected_dict = "d";
    // These numbers all have four digits, so counting up is also ascending byte order, and zzz
    // sorts after them. That lets expected_dict be built front to back in the same loop.
    for (int i = 1000; i < 1080; ++i) {
      dict.insert_or_assign("k" + std::to_string(i), Value(INT64_MIN));
      expected_dict += "5:k" + std::to_string(i) + "i-9223372036854775808e";
    }
    dict.insert_or_assign("zzz", Value(std::string(n, 'f')));
    expected_dict += "3:zzz" + std::to_string(n) + ":" + std::string(n, 'f') + "e";
    EXPECT_EQ(encode_to_bytes(Value(std::move(dict))), expected_dict) << n;
  }
}

TEST(Bencode, EncodePrependsToExistingContent) {
  Message m;
  m.push("tail");
  encode(m, Value(List{Value(1)}));
  EXPECT_EQ(m.to_bytes(), "li1eetail");
  EXPECT_EQ(*decode(m), Value(List{Value(1)}));
  EXPECT_EQ(m.to_bytes(), "tail");
}

TEST(Bencode, PadsOutermostDictToMultiple) {
  const Value d(Dict{{"a", Value(1)}});  // d1:ai1ee, 8 bytes
  const Value inner(Dict{{"k", d}});
  struct Case {
    Value value;
    std::size_t pad_to;
    std::string expected;
  };
  // The zeros needed are the distance to the next multiple: d has 8 bytes, so 16 takes eight zeros
  // and 5 takes two to reach 10; inner has 13 bytes and takes three to reach 16.
  const std::vector<Case> cases = {
      {d, 0, "d1:ai1ee"},
      {d, 1, "d1:ai1ee"},
      {d, 8, "d1:ai1ee"},
      {d, 16, "d000000001:ai1ee"},
      {d, 5, "d001:ai1ee"},
      {d, 64, "d" + std::string(56, '0') + "1:ai1ee"},  // more zeros than one write
      {Value(Dict{{"a", Value(10)}}), 2, "d01:ai10ee"},
      {inner, 4, "d0001:kd1:ai1eee"},  // only the outermost dict is padded
      {Value(List{d}), 16, "ld1:ai1eee"},
      {Value(Dict{}), 16, "de"},  // no key to carry the zeros
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Message m;
    encode(m, c.value, c.pad_to);
    EXPECT_EQ(m.to_bytes(), c.expected);
    // Padding must not change the value: the decoder accepts the extra zeros because they belong
    // to the first key length of the outermost dict.
    EXPECT_EQ(*decode(m), c.value);
  }
  // Content already in the Message counts towards the multiple.
  Message m;
  m.push("xyz");
  // The 3 bytes of xyz and the 8 of d make 11, so five zeros bring the Message to 16.
  encode(m, d, 16);
  EXPECT_EQ(m.to_bytes(), "d000001:ai1eexyz");
}

}  // namespace
}  // namespace vvv
