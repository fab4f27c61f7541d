// The pieces of the ping command: destination classification, the request
// arguments and the reading of answers into output lines, for router pings
// (SubnodePathfinder_queryNode with q "pn") and switch pings
// (SwitchPinger_ping). Everything here but the loops is pure.
//
// Answer readers return the lines to print for one answer together with the
// outcome: answers are read strictly, in a fixed order, and a line may have
// been produced before a later entry turns out to be missing or ill-typed;
// the caller prints the lines first, then fails with the status.
#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "admin/connection.h"
#include "base/result.h"
#include "bencode/value.h"
#include "core/node_address.h"
#include "core/routing_label.h"
#include "tool/args.h"
#include "tool/commands/resolve.h"

namespace vvv {

// The pause between pings.
inline constexpr std::chrono::seconds kPingPause{1};
// The number of pings when --count is not given: in effect until interrupted.
inline constexpr std::uint32_t kDefaultPingCount = 4294967295U;

inline constexpr std::string_view kSourceProvided = "provided";

// A destination as typed, read in this order: a full address, IPv6 text in
// standard notation, a routing label.
using Destination = std::variant<NodeAddress, Ip6Raw, RoutingLabel>;
// "Invalid destination: <text>" when none of the three readings succeeds.
Result<Destination> classify_destination(std::string_view text);

// The destination after classification and resolution.
struct PingTarget {
  RoutingLabel label;
  // Present when the key (and so the full address) is known.
  std::optional<NodeAddress> address;
  // "provided", "session" or "snode" when `address` is present; else empty.
  std::string source;

  bool resolved() const { return address && source != kSourceProvided; }
};

// The --type option, or router with a key and getkey without one.
PingType ping_type(std::optional<PingType> option, const PingTarget& target);

// --- Router ping -------------------------------------------------------------

// "PING <dest> (<address>) <n> bytes of data\n" and "Address resolved from:
// <source>\n" for a resolved target; "PING <address> <n> bytes of data\n"
// for a typed full address. `target` must have an address.
std::string router_ping_header(std::string_view dest_text, const PingTarget& target,
                               std::size_t payload_size);

// {address, args: {q: "pn", txid: payload (only when not empty)}}.
Dict router_ping_args(std::string_view address_text, std::string_view payload);

struct PingLines {
  std::string text;
  Status status;
};

// One answer: "Error sending ping" when "error" is not "none"; else the
// payload and address mismatch lines and the answer line.
PingLines read_router_pong(const Dict& reply, std::string_view payload,
                           std::string_view address_text, std::string_view ip6_text,
                           std::uint64_t seq);

// Waits kPingPause on the runtime's timer without blocking the thread.
asio::awaitable<void> ping_pause();

// --- Switch ping -------------------------------------------------------------

// {path, the type's flag = 1 (none for switch), data: payload (only when
// not empty)}. `type` is a switch type.
Dict switch_ping_args(RoutingLabel label, PingType type, std::string_view payload);

// One answer, in the order: error, result and ms (time-out and unknown
// result lines), payload, path, then the answer line with or without key.
PingLines read_switch_pong(const Dict& reply, std::string_view payload, std::string_view path_text,
                           std::uint64_t seq);

// The switch ping loop: `count` pings, 1 s apart (no pause before the first
// or after the last), printing each answer's lines as it arrives. A failed
// call ends the loop with that call's error.
asio::awaitable<Status> run_switch_ping(Connection conn, RoutingLabel label, PingType type,
                                        std::string payload, std::uint32_t count, bool verbose);

}  // namespace vvv
