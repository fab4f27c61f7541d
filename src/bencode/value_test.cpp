/*
 * Checks how Values are viewed, looked up and consumed, with failures compared by their exact
 * messages. One table runs the const views over each kind, and later tests take the edges one at a
 * time: the 32-bit range, invalid UTF-8, key order, missing entries and what a consumed Value
 * holds afterwards.
 */
#include "bencode/value.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vvv {
namespace {

using namespace std::string_literals;

// The failure message of a view, or "ok".
template <class T>
std::string outcome(const Result<T>& r) {
  // Reduces a result to a string, so that views of different types fit in one table; the value
  // itself is not compared.
  return r ? "ok" : r.error().message();
}

TEST(Bencode, ViewsCheckKindFirst) {
  const Value s("abc"), n(7), l(List{}), d(Dict{});
  struct Case {
    // A reference, so the Values declared above must outlive the table.
    const Value& value;
    std::string bytes, str, integer, u32, list, dict;
  };
  const std::string bad = "Incorrect type";
  const std::vector<Case> cases = {
      {s, "ok", "ok", bad, bad, bad, bad},
      {n, bad, bad, "ok", "ok", bad, bad},
      {l, bad, bad, bad, bad, "ok", bad},
      {d, bad, bad, bad, bad, bad, "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.kind_name());
    EXPECT_EQ(outcome(c.value.as_bytes()), c.bytes);
    EXPECT_EQ(outcome(c.value.as_str()), c.str);
    EXPECT_EQ(outcome(c.value.to_string()), c.str);
    EXPECT_EQ(outcome(c.value.as_int()), c.integer);
    EXPECT_EQ(outcome(c.value.as_u32()), c.u32);
    EXPECT_EQ(outcome(c.value.as_list()), c.list);
    EXPECT_EQ(outcome(c.value.as_dict()), c.dict);
  }
  EXPECT_EQ(Value(List{}).kind_name(), "List");
  EXPECT_EQ(kind_name(Kind::Dict), "Dict");
}

TEST(Bencode, AsU32TestsTheSixtyFourBitValue) {
  struct Case {
    std::int64_t n;
    bool ok;
  };
  // Covers both ends of the 32-bit range and the first number past each. Narrowing before the test
  // would let 4294967296 through as 0, and INT64_MIN as 0 as well.
  for (const Case& c : std::vector<Case>{
           {0, true}, {4294967295, true}, {4294967296, false}, {-1, false}, {INT64_MIN, false}}) {
    auto r = Value(c.n).as_u32();
    ASSERT_EQ(r.ok(), c.ok) << c.n;
    if (c.ok)
      EXPECT_EQ(*r, static_cast<std::uint32_t>(c.n));
    else
      EXPECT_EQ(r.error().message(), "Number out of range");
  }
}

TEST(Bencode, InvalidUtf8IsBytesButNotText) {
  const Value v("a\xFF"s);
  EXPECT_EQ(*v.as_bytes(), "a\xFF");
  auto r = v.as_str();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Unable to parse as utf8");
  // The position counts from zero: the a is byte 0 and the bad byte is byte 1.
  EXPECT_EQ(r.error().causes(),
            std::vector<std::string>{"invalid utf-8 sequence starting at byte 1"});
  // to_string() forwards the failure of as_str(), so the two reports are equal.
  EXPECT_EQ(v.to_string().error(), r.error());
  EXPECT_EQ(*Value("").as_str(), "");
  EXPECT_EQ(*Value("h\xC3\xA9").to_string(), "h\xC3\xA9");
}

TEST(Bencode, DictOrdersKeysBytewiseAndLaterInsertWins) {
  Dict d;
  d.insert_or_assign("b", 1);
  d.insert_or_assign("\xFF", 2);
  d.insert_or_assign("a", 3);
  d.insert_or_assign("ab", 4);
  d.insert_or_assign("a", 5);
  std::vector<std::string> keys;
  for (const auto& [k, v] : d) keys.push_back(k);
  // A prefix sorts before the longer key. \xFF comes last only because bytes compare as unsigned;
  // as a signed char it would be -1 and come first. The second insert of "a" replaces the value
  // and adds no key.
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "ab", "b", "\xFF"}));
  EXPECT_EQ(d.find("a")->second, Value(5));
  EXPECT_TRUE(has(d, "ab"));
  EXPECT_FALSE(has(d, "c"));
  EXPECT_EQ(get(d, "c"), nullptr);
  EXPECT_EQ(*get(d, "b"), Value(1));
}

TEST(Bencode, EntryLookups) {
  // The byte 0xC0 never occurs in valid UTF-8, so this entry can be read as bytes but not as text.
  const Dict d = {
      {"n", Value(7)}, {"s", Value("txt")}, {"bad", Value("\xC0"s)}, {"d", Value(Dict{})}};
  const Dict empty;
  EXPECT_EQ(get_entry_text(empty, "error").error().message(), "Missing entry error");
  EXPECT_EQ(get_entry_u32(empty, "x").error().message(), "Missing entry x");
  EXPECT_EQ(get_entry_int(empty, "x").error().message(), "Missing entry x");
  EXPECT_EQ(get_entry_bytes(empty, "x").error().message(), "Missing entry x");
  EXPECT_EQ(get_entry_dict(empty, "x").error().message(), "Missing entry x");
  // The star unwraps the Result, so this expects a success that holds nothing, not a failure.
  EXPECT_EQ(*get_entry_opt_text(empty, "error"), std::nullopt);

  EXPECT_EQ(*get_entry_text(d, "s"), "txt");
  EXPECT_EQ(*get_entry_u32(d, "n"), 7u);
  EXPECT_EQ(*get_entry_int(d, "n"), 7);
  EXPECT_EQ(*get_entry_bytes(d, "bad"), "\xC0");
  EXPECT_TRUE((*get_entry_dict(d, "d"))->empty());
  EXPECT_EQ(**get_entry_opt_text(d, "s"), "txt");

  EXPECT_EQ(get_entry_text(d, "n").error().message(), "Incorrect type");
  EXPECT_EQ(get_entry_u32(d, "s").error().message(), "Incorrect type");
  EXPECT_EQ(get_entry_int(d, "s").error().message(), "Incorrect type");
  EXPECT_EQ(get_entry_opt_text(d, "n").error().message(), "Incorrect type");
  // A present entry that cannot be read is a failure and must not pass for an absent one.
  EXPECT_EQ(get_entry_opt_text(d, "bad").error().message(), "Unable to parse as utf8");
}

TEST(Bencode, IntoDictConsumesTheValue) {
  Value d(Dict{{"k", Value(1)}});
  auto taken = std::move(d).into_dict();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->size(), 1u);
  Value l(List{Value(1)});
  // The wrong kind fails, yet the List is gone afterwards, as the next line checks.
  EXPECT_EQ(std::move(l).into_dict().error().message(), "Incorrect type");
  EXPECT_EQ(l, Value(""));  // NOLINT(bugprone-use-after-move): consumed either way
}

}  // namespace
}  // namespace vvv
