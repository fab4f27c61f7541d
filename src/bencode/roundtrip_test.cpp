// Property tests: random values survive encode/decode and print/parse.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "bencode/codec.h"
#include "bencode/text.h"

namespace vvv {
namespace {

// Draws random Values from one engine, so each value depends on the seed and on the draws before
// it. The distribution's algorithm is left to the standard library, so the same seed may give
// other values elsewhere.
class ValueGenerator {
 public:
  explicit ValueGenerator(std::uint32_t seed) : rng_(seed) {}

  Value value(int depth) {
    // From depth 6 on only strings and integers are drawn, which ends the recursion and stays far
    // below the decoder's limit of 32.
    const int kind = depth >= 6 ? pick(0, 1) : pick(0, 3);
    switch (kind) {
      case 0:
        return Value(bytes());
      case 1:
        return Value(integer());
      case 2: {
        List list;
        for (int n = pick(0, 5); n > 0; --n) list.push_back(value(depth + 1));
        return Value(std::move(list));
      }
      default: {
        Dict dict;
        // A repeated key replaces the earlier entry, so the dict can end up smaller than the count
        // drawn.
        for (int n = pick(0, 5); n > 0; --n) dict.insert_or_assign(bytes(), value(depth + 1));
        return Value(std::move(dict));
      }
    }
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  std::string bytes() {
    // Mostly short text, sometimes any bytes, now and then a long run.
    const int n = pick(0, 20) == 0 ? pick(0, 9000) : pick(0, 12);
    const bool binary = pick(0, 2) == 0;
    std::string s(static_cast<std::size_t>(n), '\0');
    for (char& c : s) c = static_cast<char>(binary ? pick(0, 255) : pick('a', 'z'));
    return s;
  }

  std::int64_t integer() {
    switch (pick(0, 3)) {
      case 0:
        return pick(-10, 10);
      case 1:
        // Adding to the minimum here, and subtracting from the maximum below, reaches both
        // extremes without overflow.
        return INT64_MIN + pick(0, 1);
      case 2:
        return INT64_MAX - pick(0, 1);
      default:
        return static_cast<std::int64_t>(rng_());
    }
  }

  std::mt19937_64 rng_;
};

TEST(Bencode, RandomValuesRoundTripThroughCodec) {
  ValueGenerator gen(20240521);
  for (int i = 0; i < 300; ++i) {
    const Value v = gen.value(0);
    Message m;
    m.push("after");
    encode(m, v);
    auto decoded = decode(m);
    ASSERT_TRUE(decoded) << decoded.error().message();
    ASSERT_EQ(*decoded, v);
    ASSERT_EQ(m.to_bytes(), "after");
  }
}

TEST(Bencode, RandomValuesRoundTripThroughText) {
  ValueGenerator gen(77);
  for (int i = 0; i < 300; ++i) {
    const Value v = gen.value(0);
    const std::string text = text_of(v);
    // Bytes that are not plain are printed as \xHH, so the text is ASCII whatever the strings
    // hold.
    for (char c : text) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << text;
    auto parsed = parse_text(text);
    ASSERT_TRUE(parsed) << parsed.error().message();
    ASSERT_EQ(*parsed, v);
  }
}

// Damaged input (bytes changed, cut short) must fail cleanly or decode to
// something that encodes again; under the sanitizers this also checks for
// out-of-bounds access and overflow.
TEST(Bencode, DamagedInputFailsCleanly) {
  ValueGenerator gen(5);
  std::mt19937 rng(99);
  for (int i = 0; i < 300; ++i) {
    const Value v = gen.value(0);
    std::string wire = encode_to_bytes(v);
    std::string text = text_of(v);
    for (std::string* s : {&wire, &text}) {
      if (s->empty()) continue;
      // k starts at 0 to 3 and runs down to 0, so one to four bytes are overwritten.
      for (auto k = static_cast<int>(rng() % 4); k >= 0; --k) {
        (*s)[rng() % s->size()] = static_cast<char>(rng());
      }
      // The new length lies between 0 and the current size, so this can cut the string but never
      // grow it.
      s->resize(rng() % (s->size() + 1));
    }
    if (auto decoded = decode_bytes(wire)) {
      // Damaged input may decode without being canonical, with keys out of order for instance, so
      // values are compared and not bytes.
      EXPECT_EQ(*decode_bytes(encode_to_bytes(*decoded)), *decoded);
    }
    if (auto parsed = parse_text(text)) {
      EXPECT_EQ(*parse_text(text_of(*parsed)), *parsed);
    }
  }
}

}  // namespace
}  // namespace vvv
