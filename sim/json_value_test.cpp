/*
 * Checks the conversions between JSON and bencode values, and the patches built on them. The
 * conversion tests compare parsed JSON with values written out by hand, while the patch tests
 * apply a parsed patch in place and compare the whole answer, so a leftover entry fails as surely
 * as a missing one.
 */
#include "json_value.h"

#include <gtest/gtest.h>

namespace vvv::sim {
namespace {

using nlohmann::json;

TEST(SimJsonValue, ConvertsEveryJsonFormToItsBencodeValue) {
  struct Case {
    const char* json_text;
    Value expected;
  };
  // Byte strings with a zero inside are built with an explicit length, because a plain literal
  // would end at the zero.
  const Case cases[] = {
      {R"("zoë")", Value("zo\xc3\xab")},
      {R"({"hex": "00ff14"})", Value(std::string("\x00\xff\x14", 3))},
      {R"({"hex": ""})", Value("")},
      {"-7", Value(-7)},
      {"9223372036854775807", Value(std::int64_t{9223372036854775807})},
      {"true", Value(1)},
      {"[1, \"a\", []]", Value(List{Value(1), Value("a"), Value(List{})})},
      {R"({"b": {"hex": "01"}, "a": {}})",
       Value(Dict{{"a", Value(Dict{})}, {"b", Value(std::string("\x01"))}})},
      // Only the exact single-key form is a byte string.
      {R"({"hex": "01", "x": 1})", Value(Dict{{"hex", Value("01")}, {"x", Value(1)}})},
  };
  for (const auto& c : cases) {
    auto v = value_from_json(json::parse(c.json_text));
    ASSERT_TRUE(v.ok()) << c.json_text;
    EXPECT_EQ(*v, c.expected) << c.json_text;
  }
}

TEST(SimJsonValue, RefusesJsonWithoutBencodeForm) {
  // Covers a fraction, a null, 2^63 (one past the signed range), a non-hex digit, an odd number of
  // hex digits, and a null inside a list, which must fail the whole list.
  for (const char* text : {"1.5", "null", "9223372036854775808", R"({"hex": "0g"})",
                           R"({"hex": "abc"})", R"([1, null])"}) {
    EXPECT_FALSE(value_from_json(json::parse(text)).ok()) << text;
  }
}

TEST(SimJsonValue, LogFormReadsBackAsTheSameValue) {
  // The bytes fc 00 80 are not UTF-8 and take the hex form, while "zoë" stays text.
  const Value value(Dict{
      {"args", Value(Dict{{"tar", Value(std::string("\xfc\x00\x80", 3))}, {"q", Value("sq")}})},
      {"n", Value(List{Value(-1), Value("zoë")})}});
  const json logged = json_from_value(value);
  EXPECT_EQ(logged["args"]["tar"], json({{"hex", "fc0080"}}));
  EXPECT_EQ(logged["args"]["q"], "sq");
  auto back = value_from_json(logged);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, value);
}

TEST(SimPatch, MergesSetsAndDeletesNestedEntries) {
  Value answer(Dict{{"error", Value("none")},
                    {"response", Value(Dict{{"n", Value("key")},
                                            {"np", Value(std::string("\x01\x15"))},
                                            {"recvTime", Value(5)}})},
                    {"txid", Value("17")}});
  // One patch replaces np, deletes recvTime and txid, and creates the nested "extra"; n is not
  // mentioned and must survive.
  auto patch = Patch::from_json(json::parse(
      R"({"response": {"np": {"hex": "0214"}, "recvTime": null, "extra": {"deep": [1]}},
          "txid": null, "error": "late"})"));
  ASSERT_TRUE(patch.ok());
  patch->apply(answer);
  const Value expected(
      Dict{{"error", Value("late")},
           {"response", Value(Dict{{"extra", Value(Dict{{"deep", Value(List{Value(1)})}})},
                                   {"n", Value("key")},
                                   {"np", Value(std::string("\x02\x14"))}})}});
  EXPECT_EQ(answer, expected);
}

TEST(SimPatch, MergingIntoANonDictReplacesIt) {
  // A merge cannot keep list items, so the old List must be gone afterwards.
  Value answer(Dict{{"peers", Value(List{Value(1)})}});
  auto patch = Patch::from_json(json::parse(R"({"peers": {"x": 1}})"));
  ASSERT_TRUE(patch.ok());
  patch->apply(answer);
  EXPECT_EQ(answer, Value(Dict{{"peers", Value(Dict{{"x", Value(1)}})}}));
}

TEST(SimPatch, RefusesValuesWithoutBencodeForm) {
  EXPECT_FALSE(Patch::from_json(json::parse(R"({"a": {"b": 0.5}})")).ok());
}

}  // namespace
}  // namespace vvv::sim
