/*
 * Checks the routing label parser, its printer and its error texts. Accepted texts are compared by
 * value and then printed again, directly and through fmt, always in lower case. Refused texts are
 * compared by error kind, which separates a well-formed zero from a text of the wrong shape.
 */
#include "core/routing_label.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vvv {
namespace {

TEST(Core, RoutingLabelParsesAndPrints) {
  struct Case {
    std::string text;
    std::uint64_t bits;
    std::string printed;
  };
  // The groups run from high to low, so FFFF in the first one sets the top 16 bits. The all-ones
  // value checks that no group spills into its neighbour.
  const Case cases[] = {
      {"0000.0000.0000.0013", 0x13, "0000.0000.0000.0013"},
      {"0000.0000.0260.0027", 0x0260'0027, "0000.0000.0260.0027"},
      {"FFFF.0000.0000.0001", 0xffff'0000'0000'0001, "ffff.0000.0000.0001"},
      {"1234.abCD.ef01.0000", 0x1234'abcd'ef01'0000, "1234.abcd.ef01.0000"},
      {"ffff.ffff.ffff.ffff", ~std::uint64_t{0}, "ffff.ffff.ffff.ffff"},
  };
  for (const auto& c : cases) {
    const auto label = parse_routing_label(c.text);
    ASSERT_TRUE(label.ok()) << c.text;
    EXPECT_EQ(label->bits(), c.bits) << c.text;
    EXPECT_EQ(routing_label_text(*label), c.printed);
    EXPECT_EQ(fmt::format("{}", *label), c.printed);
  }
}

TEST(Core, RoutingLabelRefusesMalformedAndZero) {
  using E = RoutingLabelError;
  struct Case {
    std::string text;
    E::Kind kind;
  };
  // A trailing newline or NUL counts as extra text and is refused. The NUL case passes its length
  // of 20, since a plain literal would end at the 19 visible characters.
  const Case cases[] = {
      {"0000.0000.0000.0000", E::ZeroRoutingLabel},
      {"", E::MalformedRoutingLabelStringValue},
      {"000.0000.0000.0013", E::MalformedRoutingLabelStringValue},
      {"00000.0000.0000.0013", E::MalformedRoutingLabelStringValue},
      {" 0000.0000.0000.0013", E::MalformedRoutingLabelStringValue},
      {"0000.0000.0000.0013 ", E::MalformedRoutingLabelStringValue},
      {"0000.0000.0000.0013\n", E::MalformedRoutingLabelStringValue},
      {"0000.0000.0000", E::MalformedRoutingLabelStringValue},
      {"0000.0000.0000.0013.0001", E::MalformedRoutingLabelStringValue},
      {"0000:0000:0000:0013", E::MalformedRoutingLabelStringValue},
      {"0000.0000.0000.001g", E::MalformedRoutingLabelStringValue},
      {std::string("0000.0000.0000.0013\0", 20), E::MalformedRoutingLabelStringValue},
  };
  for (const auto& c : cases) {
    const auto label = parse_routing_label(c.text);
    ASSERT_FALSE(label.ok()) << c.text;
    // The kind converts implicitly to a RoutingLabelError, so this compares two errors.
    EXPECT_EQ(label.error(), c.kind) << c.text;
  }
}

TEST(Core, RoutingLabelErrorTexts) {
  const RoutingLabelError malformed = RoutingLabelError::MalformedRoutingLabelStringValue;
  const RoutingLabelError zero = RoutingLabelError::ZeroRoutingLabel;
  EXPECT_EQ(malformed.message(), "Malformed routing label string");
  EXPECT_EQ(malformed.debug_name(), "MalformedRoutingLabelStringValue");
  EXPECT_EQ(zero.message(), "Routing label is all-zeroes");
  EXPECT_EQ(zero.debug_name(), "ZeroRoutingLabel");
  // The conversion to a report keeps the display text, not the debug name.
  EXPECT_EQ(ErrorReport(zero), ErrorReport("Routing label is all-zeroes"));
}

}  // namespace
}  // namespace vvv
