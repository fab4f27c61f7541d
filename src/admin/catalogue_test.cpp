/*
 * Feeds hand-built pages to parse_function_page() and checks the records or the error that come
 * out. The tests cover argument order within a function, function order within and across pages,
 * and the failures, after which the catalogue must hold just what it held before.
 */
#include "admin/catalogue.h"

#include <gtest/gtest.h>

#include "base/utf8.h"

namespace vvv {
namespace {

// Takes both entries as Values, so that a test can also pass the wrong kind, as in arg(1, 1) or
// arg("Int", "1").
Dict arg(Value type, Value required) {
  Dict d;
  d.emplace("type", std::move(type));
  d.emplace("required", std::move(required));
  return d;
}

Dict page(std::initializer_list<std::pair<const std::string, Value>> functions) {
  return Dict(functions);
}

// Keeps order and duplicates, so one comparison checks both.
std::vector<std::string> names(const std::vector<Func>& catalogue) {
  std::vector<std::string> out;
  for (const auto& f : catalogue) out.push_back(f.name);
  return out;
}

TEST(Catalogue, ArgumentsRequiredFirstThenByName) {
  Dict described = arg("Int", 0);
  described.emplace("default", Value(5));  // extra entries are ignored
  std::vector<Func> catalogue;
  // Functions and arguments are listed out of order on purpose. The "required" values 0, 1, -1 and
  // 7 show that zero alone makes an argument optional.
  ASSERT_TRUE(parse_function_page(catalogue, page({{"F", Dict{{"beta", arg("String", 0)},
                                                              {"alpha", described},
                                                              {"gamma", arg("List", 1)},
                                                              {"delta", arg("Dict", -1)},
                                                              {"eps", arg("Int", 7)}}},
                                                   {"Empty", Dict{}}}))
                  .ok());
  ASSERT_EQ(names(catalogue), (std::vector<std::string>{"Empty", "F"}));
  EXPECT_TRUE(catalogue[0].args.empty());
  // A sort by name alone would put alpha and beta first; here they follow the three required
  // arguments.
  EXPECT_EQ(catalogue[1].args, (std::vector<Arg>{{"delta", true, ArgType::Dict},
                                                 {"eps", true, ArgType::Int},
                                                 {"gamma", true, ArgType::List},
                                                 {"alpha", false, ArgType::Int},
                                                 {"beta", false, ArgType::String}}));
  EXPECT_EQ(arg_type_name(ArgType::Dict), "Dict");
  EXPECT_EQ(arg_type_name(ArgType::Int), "Int");
}

TEST(Catalogue, PagesSortTogetherAndKeepDuplicates) {
  std::vector<Func> catalogue;
  // F comes on both pages, without arguments here and with one on the next, which lets the checks
  // at the end tell the copies apart.
  ASSERT_TRUE(parse_function_page(catalogue, page({{"Z", Dict{}}, {"F", Dict{}}})).ok());
  ASSERT_TRUE(
      parse_function_page(catalogue,
                          page({{"A", Dict{}}, {"F", Dict{{"x", arg("Int", 1)}}}, {"a", Dict{}}}))
          .ok());
  // Each page in name order, the pages in the order they came.
  EXPECT_EQ(names(catalogue), (std::vector<std::string>{"F", "Z", "A", "F", "a"}));
  sort_catalogue(catalogue);
  // Byte order puts "a" (0x61) after "Z" (0x5A).
  EXPECT_EQ(names(catalogue), (std::vector<std::string>{"A", "F", "F", "Z", "a"}));
  // The copy from the earlier page stays first.
  EXPECT_TRUE(catalogue[1].args.empty());
  EXPECT_EQ(catalogue[2].args.size(), 1u);
}

TEST(Catalogue, ErrorsLeaveTheCatalogueUnchanged) {
  // Built by hand because arg() fills in both entries.
  Dict type_only;
  type_only.emplace("type", Value("Int"));
  Dict required_only;
  required_only.emplace("required", Value(1));
  struct Case {
    const char* name;
    Dict page;
    ErrorReport expected;
  };
  // Each row has a single fault, except "type and required missing", which fixes which of the two
  // is reported. The "int" row shows that type names are case-sensitive and that the unknown name
  // also appears in a cause.
  const Case cases[] = {
      {"function name not utf8", page({{"F\xff", Dict{}}}), utf8_error("F\xff")},
      {"argument name not utf8", page({{"F", Dict{{"a\xc3", arg("Int", 1)}}}}),
       utf8_error("a\xc3")},
      {"function not a dict", page({{"F", Value(1)}}), ErrorReport("Incorrect type")},
      {"description not a dict", page({{"F", Dict{{"a", Value("Int")}}}}),
       ErrorReport("Incorrect type")},
      {"type missing", page({{"F", Dict{{"a", required_only}}}}),
       ErrorReport("Missing arg type in argument a")},
      {"type and required missing", page({{"F", Dict{{"a", Dict{}}}}}),
       ErrorReport("Missing arg type in argument a")},
      {"type not a string", page({{"F", Dict{{"a", arg(1, 1)}}}}), ErrorReport("Incorrect type")},
      {"unknown type", page({{"F", Dict{{"a", arg("int", 1)}}}}),
       ErrorReport("Function F argument a: invalid type int").caused_by("Unknown arg type int")},
      {"required missing", page({{"F", Dict{{"a", type_only}}}}),
       ErrorReport("Missing arg required in argument a")},
      {"required not an int", page({{"F", Dict{{"a", arg("Int", "1")}}}}),
       ErrorReport("Incorrect type")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with an entry in place, so the last check catches both a lost record and one added by
    // the failed page.
    std::vector<Func> catalogue = {{"Kept", {}}};
    Status status = parse_function_page(catalogue, c.page);
    // Stops the test here on an unexpected success, before error() is called on a status without
    // one.
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), c.expected);
    EXPECT_EQ(names(catalogue), std::vector<std::string>{"Kept"});
  }
}

TEST(Catalogue, TypeNotUtf8) {
  std::vector<Func> catalogue;
  // The bad byte is in the type's text, not in a name. Reading that text fails before the type
  // lookup, so the result is the UTF-8 message and not "invalid type".
  Status status = parse_function_page(catalogue, page({{"F", Dict{{"a", arg("In\xff", 1)}}}}));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "Unable to parse as utf8");
}

}  // namespace
}  // namespace vvv
