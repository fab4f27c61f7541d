#include "tool/commands/table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vvv {
namespace {

struct Case {
  const char* what;
  std::vector<TableRow> rows;
  std::string expected;
};

TEST(Table, FormatsAlignedRows) {
  const Case cases[] = {
      {"no rows", {}, ""},
      {"all cells empty: an empty line", {{"", "", "", "", "", ""}}, "\n"},
      {"last non-empty cell unpadded, trailing empties left out",
       {{"a", "bbb", "", "", "", ""}, {"aaaa", "b", "c", "", "", ""}},
       "a    bbb\n"
       "aaaa b   c\n"},
      {"cell 5 padded only when remarks follow",
       {{"x", "y", "z", "in 10kb/s", "out 1kb/s", ""},
        {"x", "y", "z", "in 5kb/s", "out 100kb/s", "DUP 1"}},
       "x y z in 10kb/s out 1kb/s\n"
       "x y z in 5kb/s  out 100kb/s DUP 1\n"},
      {"empty cells inside a row are padded",
       {{"a", "", "c", "", "", "r"}, {"", "bb", "", "dd", "ee", ""}},
       "a    c       r\n"
       "  bb   dd ee\n"},
      {"remarks have no width",
       {{"a", "b", "c", "d", "e", "long remark"}, {"a", "b", "c", "d", "e", "x"}},
       "a b c d e long remark\n"
       "a b c d e x\n"},
      // "é" is two bytes and "€" three, each one character wide.
      {"width counts characters, not bytes",
       {{"\xc3\xa9\xc3\xa9", "x", "", "", "", ""}, {"abc", "\xe2\x82\xac", "y", "", "", ""}},
       "\xc3\xa9\xc3\xa9  x\n"
       "abc \xe2\x82\xac y\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_table(c.rows), c.expected) << c.what;
}

}  // namespace
}  // namespace vvv
