// NodeAddress: the full address of a node: protocol version, the routing
// label of the path to it, and its public key.
//
// Text form: "v", the version in decimal, ".", the label text, ".", the
// public key text (52 base32 characters and ".k"), e.g.
// v21.0000.0000.0260.0027.<52 characters>.k. A plain value.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/routing_label.h"
#include "keys/public_key.h"

namespace vvv {

struct NodeAddress {
  std::uint16_t version = 0;
  RoutingLabel label;
  PublicKey key;

  friend bool operator==(const NodeAddress&, const NodeAddress&) = default;
};

// Parses a full address. Only the start is anchored: text after ".k" is
// ignored. Fields are checked in order, the first failure is returned:
//   "Address: <text> does not match regex"
//   "Version does not parse" (cause: the number is out of range)
//   "Label does not parse"   (cause: the RoutingLabelError)
//   "Key does not parse"     (cause: the KeyError)
Result<NodeAddress> parse_node_address(std::string_view text);

// Appends the text form of `address` to `out`.
void append_node_address_text(std::string& out, const NodeAddress& address);

std::string node_address_text(const NodeAddress& address);

}  // namespace vvv

template <>
struct fmt::formatter<vvv::NodeAddress> : fmt::formatter<std::string_view> {
  template <class FormatContext>
  auto format(const vvv::NodeAddress& address, FormatContext& ctx) const {
    return fmt::formatter<std::string_view>::format(vvv::node_address_text(address), ctx);
  }
};
