#include "tool/commands/convert_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vvv {
namespace {

// f: required n (Int), required s (String); optional d (Dict), l (List).
const Func kFunc{"Test_f",
                 {{"n", true, ArgType::Int},
                  {"s", true, ArgType::String},
                  {"d", false, ArgType::Dict},
                  {"l", false, ArgType::List}}};

struct Case {
  std::vector<std::string> args;
  Dict expected;
};

TEST(ConvertArgs, TypesEachValueByItsDeclaration) {
  const Case cases[] = {
      {{"--n=5", "--s=5"}, {{"n", Value(5)}, {"s", Value("5")}}},
      // Only the first value of the text is read.
      {{"--n=5x", "--s="}, {{"n", Value(5)}, {"s", Value("")}}},
      // Strings are taken as typed: no unquoting, later "=" kept.
      {{"--s=\"x\"", "--n=-7"}, {{"n", Value(-7)}, {"s", Value("\"x\"")}}},
      {{"--s=b=c", "--n=0"}, {{"n", Value(0)}, {"s", Value("b=c")}}},
      {{"--n=1", "--s=a", "--d={\"k\": 1}", "--l=[1, \"x\", []]"},
       {{"d", Value(Dict{{"k", Value(1)}})},
        {"l", Value(List{Value(1), Value("x"), Value(List{})})},
        {"n", Value(1)},
        {"s", Value("a")}}},
  };
  for (const auto& c : cases) {
    const auto got = convert_args(kFunc, c.args);
    ASSERT_TRUE(got.ok()) << c.args[0] << ": " << got.error().message();
    EXPECT_EQ(*got, c.expected) << c.args[0];
  }
}

TEST(ConvertArgs, NoArgumentsForAFunctionWithoutArguments) {
  const auto got = convert_args(Func{"Test_none", {}}, {});
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(got->empty());
}

TEST(ConvertArgs, FailsWithTheFirstCheckInOrder) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"-x=1"}, "unexpected argument -x=1"},
      {{"x=1"}, "unexpected argument x=1"},
      {{"--x"}, "unexpected argument --x"},
      {{"-"}, "unexpected argument -"},
      {{""}, "unexpected argument "},
      // The "=" must come after the leading "--".
      {{"-=1"}, "unexpected argument -=1"},
      {{"--a=1", "--a=2"}, "repeated argument a (--a=2)"},
      // Syntax and repetition are checked per text in command-line order.
      {{"--a=1", "--a=2", "bad"}, "repeated argument a (--a=2)"},
      {{"bad", "--a=1", "--a=2"}, "unexpected argument bad"},
      // Everything of the texts first, then the required arguments in order.
      {{"--zz=1"}, "missing required argument --n=<Int>"},
      {{"--n=1"}, "missing required argument --s=<String>"},
      {{"--n=1", "--s=1", "--zz=1"}, "argument zz (--zz=1) is not expected"},
      // Then the given arguments by name: n's value fails before zz is seen.
      {{"--n=x", "--s=1", "--zz=1"}, "Unexpected char x at line 1"},
      {{"--n=x", "--s=1", "--a=1"}, "argument a (--a=1) is not expected"},
      {{"--n=1", "--s=1", "--=9"}, "argument  (--=9) is not expected"},
      {{"--n=[1]", "--s=1"}, "argument n (--n=[1]) is the wrong type, expected Int got List"},
      {{"--n=1", "--s=1", "--d=[]"},
       "argument d (--d=[]) is the wrong type, expected Dict got List"},
      {{"--n=1", "--s=1", "--l=\"a\""},
       "argument l (--l=\"a\") is the wrong type, expected List got String"},
      // Parse failures come from the value text parser, unchanged.
      {{"--n=x", "--s=1"}, "Unexpected char x at line 1"},
      {{"--n=", "--s=1"}, "Ran out of content while parsing at line 1"},
      {{"--n=1", "--s=1", "--l=[1,\n2"}, "Ran out of content while parsing at line 2"},
      {{"--n=99999999999999999999", "--s=1"}, "Invalid integer at line 1"},
  };
  for (const auto& c : cases) {
    const auto got = convert_args(kFunc, c.args);
    ASSERT_FALSE(got.ok()) << c.message;
    EXPECT_EQ(got.error(), ErrorReport(c.message));
  }
}

}  // namespace
}  // namespace vvv
