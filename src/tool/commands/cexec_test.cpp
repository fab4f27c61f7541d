/*
 * Checks the listing's text against hand-written lines, then the way it is cut into pieces. Both
 * tests go through listing(), which joins what the callback receives and keeps the size of each
 * piece, so that the cuts can be found again in the joined text.
 */
#include "tool/commands/cexec.h"

#include <gtest/gtest.h>

namespace vvv {
namespace {

// The listing as written, and the sizes of the pieces it was written in.
std::pair<std::string, std::vector<std::size_t>> listing(std::string_view program_name,
                                                         const std::vector<Func>& functions) {
  std::pair<std::string, std::vector<std::size_t>> out;
  write_cexec_listing(program_name, functions, [&](std::string_view piece) {
    out.first += piece;
    out.second.push_back(piece.size());
  });
  return out;
}

TEST(Cexec, ListsEachFunctionWithItsArgumentPatterns) {
  const std::vector<Func> functions = {
      {"Admin_example", {{"count", true, ArgType::Int}, {"label", false, ArgType::String}}},
      {"Core_bare", {}},
      {"X_all", {{"d", true, ArgType::Dict}, {"l", false, ArgType::List}}},
  };
  const std::string see = "see: " + std::string(kAdminApiDocLink) + "\n";
  EXPECT_EQ(listing("mt", functions).first,
            see +
                "mt cexec Admin_example --count=<Int> [--label=<String>]\n"
                "mt cexec Core_bare\n"
                "mt cexec X_all --d=<Dict> [--l=<List>]\n");
  EXPECT_EQ(listing("mt", {}).first, see);
}

TEST(Cexec, ALongListingIsWrittenInPiecesOfWholeLines) {
  // Each line is 1000 + 9 = 1009 bytes, so 300 of them make 302700 bytes, over four times 64 KiB,
  // and several pieces are certain.
  const std::string name(1000, 'n');
  const std::vector<Func> functions(300, Func{"F", {}});
  const auto [text, pieces] = listing(name, functions);
  const std::string line = name + " cexec F\n";
  EXPECT_EQ(text.size(), 5 + kAdminApiDocLink.size() + 1 + 300 * line.size());
  ASSERT_GT(pieces.size(), 1u);
  std::size_t at = 0;
  for (const std::size_t size : pieces) {
    // The line that reaches the limit is still finished, hence the allowance of one line.
    EXPECT_LE(size, std::size_t{64} * 1024 + line.size());
    at += size;
    // The running sum is the offset just past this piece, so the byte before it is the piece's
    // last.
    EXPECT_EQ(text[at - 1], '\n');
  }
}

}  // namespace
}  // namespace vvv
