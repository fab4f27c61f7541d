/*
 * Checks Result with a plain value, a move-only value and no value, then how ErrorReport orders
 * its causes.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vvv {
namespace {

Result<int> half(int n) {
  // Comparing with 0 also catches negative odd numbers: -3 % 2 is -1.
  if (n % 2 != 0) return ErrorReport("odd");
  return n / 2;
}

TEST(Result, CarriesValueOrError) {
  auto good = half(4);
  // ASSERT stops the test here; dereferencing a failed Result would abort the whole test program.
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 2);
  auto bad = half(3);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "odd");
}

TEST(Result, HoldsMoveOnlyValuesAndOtherErrorTypes) {
  Result<std::unique_ptr<int>, std::string> r = std::make_unique<int>(7);
  ASSERT_TRUE(r);
  // Moving r picks the rvalue operator*, since a unique_ptr cannot be copied out.
  std::unique_ptr<int> p = *std::move(r);
  EXPECT_EQ(*p, 7);
  Result<std::unique_ptr<int>, std::string> e = fail(std::string("nope"));
  EXPECT_EQ(e.error(), "nope");
}

TEST(Result, VoidStatus) {
  Status ok;
  EXPECT_TRUE(ok);
  Status bad = ErrorReport("x");
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "x");
}

TEST(ErrorReport, WrappingFlattensTheChainOutermostFirst) {
  ErrorReport inner = ErrorReport("EOF reading list").caused_by(ErrorReport("EOF reading byte"));
  // The old message becomes the first cause, ahead of its own.
  ErrorReport outer = inner.wrap("Error calling morlen.invoke");
  EXPECT_EQ(outer.message(), "Error calling morlen.invoke");
  EXPECT_EQ(outer.causes(), (std::vector<std::string>{"EOF reading list", "EOF reading byte"}));
}

}  // namespace
}  // namespace vvv
