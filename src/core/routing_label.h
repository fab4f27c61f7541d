// RoutingLabel: the path to a node through the switch fabric.
//
// One unsigned 64-bit value, read as four 16-bit groups, most significant
// first. Text form: the four groups as four lower-case hexadecimal digits
// each, joined by "." (0000.0000.0260.0027). A parsed label is never zero;
// code that builds a label from other sources checks for zero itself. The
// default value is zero. A plain value: copied freely, compared by value.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error_report.h"
#include "base/result.h"

namespace vvv {

class RoutingLabel {
 public:
  constexpr RoutingLabel() = default;
  constexpr explicit RoutingLabel(std::uint64_t bits) : bits_(bits) {}

  constexpr std::uint64_t bits() const { return bits_; }

  friend constexpr bool operator==(RoutingLabel, RoutingLabel) = default;

 private:
  std::uint64_t bits_ = 0;
};

// Why a text is not a routing label. Converts to an ErrorReport holding the
// display text, so it can be the cause of a caller's report.
struct RoutingLabelError {
  enum Kind {
    MalformedRoutingLabelStringValue,  // "Malformed routing label string"
    ZeroRoutingLabel,                  // "Routing label is all-zeroes"
  };

  RoutingLabelError(Kind k) : kind(k) {}  // NOLINT(google-explicit-constructor)

  Kind kind;

  // The display text.
  std::string_view message() const;
  // The kind's name, e.g. "ZeroRoutingLabel".
  std::string_view debug_name() const;
  ErrorReport report() const { return ErrorReport(std::string(message())); }
  operator ErrorReport() const { return report(); }  // NOLINT(google-explicit-constructor)

  friend bool operator==(const RoutingLabelError&, const RoutingLabelError&) = default;
};

// The whole text must be four groups of four hexadecimal digits (either
// case) joined by "." with nothing around them, and must not be zero.
Result<RoutingLabel, RoutingLabelError> parse_routing_label(std::string_view text);

// Appends the text form of `label` to `out`.
void append_routing_label_text(std::string& out, RoutingLabel label);

std::string routing_label_text(RoutingLabel label);

}  // namespace vvv

template <>
struct fmt::formatter<vvv::RoutingLabel> : fmt::formatter<std::string_view> {
  template <class FormatContext>
  auto format(vvv::RoutingLabel label, FormatContext& ctx) const {
    return fmt::formatter<std::string_view>::format(vvv::routing_label_text(label), ctx);
  }
};
