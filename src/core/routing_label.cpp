/*
 * Converts routing labels between text and a 64-bit value. Parsing matches the whole text, reads
 * four 16-bit groups and joins them with the first group highest; printing takes them apart the
 * same way. The error type's texts are views of string literals, so they stay valid after the
 * error object is gone.
 */
#include "core/routing_label.h"

#include <re2/re2.h>

#include <charconv>

namespace vvv {
namespace {

const RE2& label_pattern() {
  // Compiled once, on first use; RE2 matching is thread-safe.
  static const RE2 pattern(
      R"(^([[:xdigit:]]{4})\.([[:xdigit:]]{4})\.([[:xdigit:]]{4})\.([[:xdigit:]]{4})$)",
      RE2::Latin1);
  return pattern;
}

// Four digits reach at most 0xffff, so the 16-bit read cannot overflow. The result is widened to
// 64 bits because the caller shifts it by up to 48.
std::uint64_t hex_group(re2::StringPiece digits) {
  std::uint16_t value = 0;
  // The pattern guarantees four hexadecimal digits.
  std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  return value;
}

}  // namespace

std::string_view RoutingLabelError::message() const {
  switch (kind) {
    case MalformedRoutingLabelStringValue:
      return "Malformed routing label string";
    case ZeroRoutingLabel:
      return "Routing label is all-zeroes";
  }
  return "Unknown routing label error";
}

std::string_view RoutingLabelError::debug_name() const {
  switch (kind) {
    case MalformedRoutingLabelStringValue:
      return "MalformedRoutingLabelStringValue";
    case ZeroRoutingLabel:
      return "ZeroRoutingLabel";
  }
  return "Unknown";
}

Result<RoutingLabel, RoutingLabelError> parse_routing_label(std::string_view text) {
  re2::StringPiece g1, g2, g3, g4;
  if (!RE2::FullMatch(re2::StringPiece(text.data(), text.size()), label_pattern(), &g1, &g2, &g3,
                      &g4)) {
    return RoutingLabelError(RoutingLabelError::MalformedRoutingLabelStringValue);
  }
  // For 0000.0000.0260.0027 this gives 0x0260 << 16 | 0x0027, which is 0x02600027.
  const std::uint64_t bits =
      hex_group(g1) << 48 | hex_group(g2) << 32 | hex_group(g3) << 16 | hex_group(g4);
  if (bits == 0) return RoutingLabelError(RoutingLabelError::ZeroRoutingLabel);
  return RoutingLabel(bits);
}

void append_routing_label_text(std::string& out, RoutingLabel label) {
  const std::uint64_t bits = label.bits();
  // The shift binds tighter than the mask, so each argument is one group; the 04 width keeps its
  // leading zeros. A zero label prints too, though the parser refuses that text.
  fmt::format_to(std::back_inserter(out), "{:04x}.{:04x}.{:04x}.{:04x}", bits >> 48 & 0xffff,
                 bits >> 32 & 0xffff, bits >> 16 & 0xffff, bits & 0xffff);
}

std::string routing_label_text(RoutingLabel label) {
  std::string out;
  append_routing_label_text(out, label);
  return out;
}

}  // namespace vvv
