/*
 * Turns address text into its three fields and back. One regular expression cuts the text into
 * version, label and key, and each piece then goes to its own parser in that order, so the first
 * failure ends the parse. Printing appends the same fields in the same order.
 */
#include "core/node_address.h"

#include <re2/re2.h>

#include <charconv>

namespace vvv {
namespace {

const RE2& address_pattern() {
  // Compiled once, on first use; RE2 matching is thread-safe.
  static const RE2 pattern(
      R"(^v([0-9]+)\.([[:xdigit:]]{4}\.[[:xdigit:]]{4}\.[[:xdigit:]]{4}\.[[:xdigit:]]{4})\.)"
      R"(([a-z0-9]{52}\.k))",
      RE2::Latin1);
  return pattern;
}

}  // namespace

Result<NodeAddress> parse_node_address(std::string_view text) {
  // These pieces point into text and copy nothing, so they are usable only while its characters
  // live.
  re2::StringPiece version_text, label_text, key_text;
  if (!RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), address_pattern(),
                         &version_text, &label_text, &key_text)) {
    return ErrorReport(fmt::format("Address: {} does not match regex", text));
  }

  NodeAddress address;
  const char* end = version_text.data() + version_text.size();
  // The pattern guarantees digits, so only the range can fail: 65535 fits, 65536 does not, and 007
  // gives 7.
  const auto parsed = std::from_chars(version_text.data(), end, address.version, 10);
  if (parsed.ec != std::errc() || parsed.ptr != end) {
    return ErrorReport("Version does not parse")
        .caused_by("number too large to fit in target type");
  }

  // The pattern has already checked the groups, which leaves the all-zero label to refuse here.
  const auto label = parse_routing_label(std::string_view(label_text.data(), label_text.size()));
  if (!label) return ErrorReport("Label does not parse").caused_by(label.error());
  address.label = *label;

  const auto key = parse_public_key(std::string_view(key_text.data(), key_text.size()));
  if (!key) return ErrorReport("Key does not parse").caused_by(key.error());
  address.key = *key;
  return address;
}

void append_node_address_text(std::string& out, const NodeAddress& address) {
  fmt::format_to(std::back_inserter(out), "v{}.", address.version);
  append_routing_label_text(out, address.label);
  out += '.';
  append_public_key_text(out, address.key);
}

std::string node_address_text(const NodeAddress& address) {
  std::string out;
  append_node_address_text(out, address);
  return out;
}

}  // namespace vvv
