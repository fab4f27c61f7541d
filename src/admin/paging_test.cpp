/*
 * Checks in one table both sides of the page and byte limits, and which is reported when both are
 * passed.
 */
#include "admin/paging.h"

#include <gtest/gtest.h>

#include <string>

namespace vvv {
namespace {

TEST(Paging, NextPageAllowedUntilALimitIsPassed) {
  // A whole number of MiB, so the message's shift by 20 gives back exactly 3.
  constexpr std::uint64_t kLimit = std::uint64_t{3} << 20;
  struct Case {
    std::int64_t page;
    std::uint64_t taken;
    std::string error;  // empty: allowed
  };
  const Case cases[] = {
      {0, 0, ""},
      {9999, kLimit, ""},  // exactly at the byte limit still asks
      {10000, 0, "F still had more after 10000 pages"},
      {1, kLimit + 1, "F still had more after 3 MiB"},
      {10000, kLimit + 1, "F still had more after 10000 pages"},  // pages are told first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << ", taken " << c.taken);
    const Status allowed = next_page_allowed("F", c.page, c.taken, kLimit);
    // An allowed status compares as empty text, so error() is read only after a failure.
    EXPECT_EQ(allowed.ok() ? "" : allowed.error().message(), c.error);
  }
}

}  // namespace
}  // namespace vvv
