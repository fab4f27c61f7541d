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

// Printing goes out in pieces: they must join to the whole text, each ending
// at a line's end, with the widths of all rows (the widest row comes last).
TEST(Table, PiecesJoinToTheWholeTable) {
  Table table;
  for (int i = 0; i < 50; ++i) table.add({std::to_string(i), "b", "", "", "", ""});
  table.add({"a-very-wide-cell", "b", "", "", "", ""});
  const std::string whole = format_table(table);
  for (const std::size_t limit : {std::size_t{1}, std::size_t{40}, std::size_t{100000}}) {
    std::string joined;
    for (std::size_t row = 0; row < table.size();) {
      std::string piece;
      row = table.append_lines(piece, row, limit);
      ASSERT_TRUE(piece.ends_with('\n')) << limit;
      joined += piece;
    }
    EXPECT_EQ(joined, whole) << limit;
  }
  EXPECT_TRUE(whole.starts_with("0                b\n"));
}

}  // namespace
}  // namespace vvv
