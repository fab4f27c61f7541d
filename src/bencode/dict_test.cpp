/*
 * Checks BasicDict through Dict by running scripted and random edits and comparing the resulting
 * entries, order included, with a literal list or a std::map. apply() turns a Step into one of the
 * dict's operations and entries() copies the result out in iteration order, so a misplaced key
 * fails just as a wrong value does. Lookup, construction and append() followed by restore_order()
 * have tests of their own.
 */
#include "bencode/dict.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bencode/value.h"

namespace vvv {
namespace {

using namespace std::string_literals;

// AgreesWithStdMap draws an Op as rng() % 5, so a new enumerator needs that number raised and a
// case in both switches.
enum class Op { Assign, Emplace, TryEmplace, Index, Erase };

struct Step {
  Op op;
  std::string key;
  int value = 0;
};

// Applies one step the way the code base uses each operation.
void apply(Dict& d, const Step& s) {
  switch (s.op) {
    case Op::Assign:
      d.insert_or_assign(s.key, Value(s.value));
      return;
    case Op::Emplace:
      d.emplace(s.key, Value(s.value));
      return;
    case Op::TryEmplace:
      // An iterator does not convert to string_view, so this picks the overload with a hint, which
      // ignores it. The int is turned into a Value only if the key is absent.
      d.try_emplace(d.end(), s.key, s.value);
      return;
    case Op::Index:
      d[s.key] = Value(s.value);
      return;
    case Op::Erase:
      d.erase(s.key);
      return;
  }
}

std::vector<std::pair<std::string, Value>> entries(const Dict& d) { return {d.begin(), d.end()}; }

TEST(BencodeDict, KeepsKeysInByteOrderWithMapSemantics) {
  using E = std::vector<std::pair<std::string, Value>>;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    E want;
  };
  // The s suffix keeps the NUL bytes: a plain "\x00" would turn into an empty string. 0x7F has to
  // come before 0xFF, which it would not if bytes compared as signed char, where 0xFF is -1.
  const Case cases[] = {
      {"ascending appends",
       {{Op::Assign, "a", 1}, {Op::Assign, "ab", 2}, {Op::Assign, "b", 3}},
       {{"a", 1}, {"ab", 2}, {"b", 3}}},
      {"out of order lands in place",
       {{Op::Assign, "m", 1}, {Op::Assign, "z", 2}, {Op::Assign, "a", 3}, {Op::Assign, "n", 4}},
       {{"a", 3}, {"m", 1}, {"n", 4}, {"z", 2}}},
      {"bytes compare unsigned, a prefix first",
       {{Op::Assign, "\xFF", 1},
        {Op::Assign, "\x7F", 2},
        {Op::Assign, ""s, 3},
        {Op::Assign, "\x00"s, 4},
        {Op::Assign, "\xFF\x00"s, 5}},
       {{""s, 3}, {"\x00"s, 4}, {"\x7F", 2}, {"\xFF", 1}, {"\xFF\x00"s, 5}}},
      {"insert_or_assign and [] replace in place",
       {{Op::Assign, "a", 1}, {Op::Assign, "b", 2}, {Op::Assign, "a", 3}, {Op::Index, "b", 4}},
       {{"a", 3}, {"b", 4}}},
      {"emplace and try_emplace keep the first",
       {{Op::Emplace, "k", 1},
        {Op::Emplace, "k", 2},
        {Op::TryEmplace, "k", 3},
        {Op::TryEmplace, "a", 4},
        {Op::TryEmplace, "a", 5}},
       {{"a", 4}, {"k", 1}}},
      {"erase of present and absent keys",
       {{Op::Assign, "a", 1},
        {Op::Assign, "b", 2},
        {Op::Assign, "c", 3},
        {Op::Erase, "b"},
        {Op::Erase, "x"},
        {Op::Erase, "c"},
        {Op::Assign, "b", 4}},
       {{"a", 1}, {"b", 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dict d;
    for (const Step& s : c.steps) apply(d, s);
    EXPECT_EQ(entries(d), c.want);
    EXPECT_EQ(d.size(), c.want.size());
  }
}

TEST(BencodeDict, LooksUpByStringView) {
  Dict d{{"receivedOutOfRange", Value(1)}, {"addr", Value("x")}, {"a", Value(2)}};
  const std::string text = "addressbook";
  const std::string_view addr(text.data(), 4);  // not NUL-terminated after "addr"
  ASSERT_NE(d.find(addr), d.end());
  EXPECT_EQ(d.find(addr)->second, Value("x"));
  EXPECT_TRUE(d.contains(std::string_view(text.data(), 1)));
  EXPECT_EQ(d.count("receivedOutOfRange"), 1u);
  // Near misses around the stored keys: before the first, a prefix, an extension, in a gap, and
  // two past the last, where the search yields end() and find must not dereference it.
  for (std::string_view absent : {"", "ad", "addr0", "b", "receivedOutOfRangf", "\xFF"}) {
    EXPECT_EQ(d.find(absent), d.end()) << absent;
    EXPECT_FALSE(d.contains(absent)) << absent;
  }
  const Dict& cd = d;
  EXPECT_EQ(cd.find("a")->second, Value(2));
}

TEST(BencodeDict, InitializerListKeepsTheFirstOfEqualKeys) {
  // The constructor emplaces one entry at a time, so the second b finds the first one present and
  // is dropped.
  const Dict d{{"b", Value(1)}, {"a", Value(2)}, {"b", Value(3)}};
  EXPECT_EQ(entries(d), (std::vector<std::pair<std::string, Value>>{{"a", 2}, {"b", 1}}));
  EXPECT_EQ(d, (Dict{{"a", Value(2)}, {"b", Value(1)}}));
  EXPECT_NE(d, (Dict{{"a", Value(2)}, {"b", Value(3)}}));
}

// Random edits applied to both a Dict and a std::map leave the same entries.
TEST(BencodeDict, AgreesWithStdMap) {
  std::mt19937 rng(7);
  const std::string keys[] = {"", "a", "ab", "b", "\x80", "\xFF", "addr", "lladdr", "zz"};
  for (int round = 0; round < 50; ++round) {
    Dict d;
    std::map<std::string, Value, std::less<>> model;
    for (int i = 0; i < 40; ++i) {
      const Step s{static_cast<Op>(rng() % 5), keys[rng() % std::size(keys)],
                   static_cast<int>(rng() % 100)};
      apply(d, s);
      switch (s.op) {
        // d[key] = v ends the same as assigning, whether or not the key was there, so both share
        // one model call.
        case Op::Assign:
        case Op::Index:
          model.insert_or_assign(s.key, Value(s.value));
          break;
        case Op::Emplace:
        case Op::TryEmplace:
          model.try_emplace(s.key, s.value);
          break;
        case Op::Erase:
          model.erase(s.key);
          break;
      }
    }
    ASSERT_EQ(entries(d), (std::vector<std::pair<std::string, Value>>(model.begin(), model.end())))
        << "round " << round;
  }
}

// Unordered appends, then one sort: the same entries as assigning each in
// turn (the later of equal keys wins), for any order of keys.
TEST(BencodeDict, UnorderedAppendsSortToAssignedEntries) {
  std::mt19937 rng(11);
  const std::string keys[] = {"", "a", "ab", "b", "\x80", "\xFF", "addr", "zz"};
  for (int round = 0; round < 50; ++round) {
    Dict d;
    std::map<std::string, Value, std::less<>> model;
    for (int i = 0; i < 20; ++i) {
      const std::string& key = keys[rng() % std::size(keys)];
      const int value = static_cast<int>(rng() % 100);
      // Twenty appends from eight keys leave at least twelve repeats in the dict until
      // restore_order(), so no lookup may come before that call. Appending b=1, a=2, b=3 sorts
      // stably to a=2, b=1, b=3, of which a=2 and b=3 are kept.
      d.append(key, value);
      model.insert_or_assign(key, Value(value));
    }
    d.restore_order();
    ASSERT_EQ(entries(d), (std::vector<std::pair<std::string, Value>>(model.begin(), model.end())))
        << "round " << round;
  }
}

}  // namespace
}  // namespace vvv
