// Path resolution: turns a destination IPv6 address into the full node
// address (version, routing label, key) through which the daemon reaches it,
// asking the daemon's session table, its supernode, or both.
//
// resolve_route() makes the calls; the reply readers below it are pure, so
// that every malformed reply can be checked without a daemon. The outcome is
// an error, not-found (an empty optional: the session table has no session
// and the supernode was not to be asked) or a ResolvedRoute. A failure in the
// supernode branch is always an error, never not-found. Nothing is retried
// and nothing is printed.
#pragma once

#include <array>
#include <asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "admin/admin_error.h"
#include "admin/connection.h"
#include "base/result.h"
#include "bencode/value.h"
#include "core/node_address.h"
#include "tool/args.h"

namespace vvv {

inline constexpr std::string_view kSourceSession = "session";
inline constexpr std::string_view kSourceSnode = "snode";

struct ResolvedRoute {
  NodeAddress address;
  // "session" or "snode": where the address came from.
  std::string source;

  friend bool operator==(const ResolvedRoute&, const ResolvedRoute&) = default;
};

// 16 raw bytes of an IPv6 address, network order, any range.
using Ip6Raw = std::array<std::uint8_t, 16>;

// Resolves `dest` (IPv6 text as typed) with `method` (Session, Snode or
// Default; the caller refuses No). `origin` is the source address of the
// supernode query; when absent the daemon's own address (Core_nodeInfo) is
// used. Calls, in order, each awaited before the next:
//   SessionManager_sessionStatsByIP {ip6}          unless the method is Snode
//   SupernodeHunter_status {}                      methods Snode and Default,
//   Core_nodeInfo {}             (no origin only)  when no session was found
//   SubnodePathfinder_queryNode {address, args}
// An error of the session call whose display text contains "no such session"
// means there is no session. Both IPv6 texts are parsed only after
// Core_nodeInfo, just before the supernode query.
asio::awaitable<Result<std::optional<ResolvedRoute>>> resolve_route(
    Connection conn, std::string dest, std::optional<std::string> origin, ResolveMethod method);

// --- Pure pieces of resolution ---------------------------------------------

// Parses IPv6 text in standard notation (inet_pton); nothing for anything
// else, including text with an embedded NUL.
std::optional<Ip6Raw> parse_ip6_raw(std::string_view text);

// Whether a failed session call means "there is no session".
bool is_no_session(const AdminError& error);

// Reads a SessionManager_sessionStatsByIP answer: "addr" (text) and "metric"
// (Int) must both be there; "addr" must parse as a full address.
Result<ResolvedRoute> read_session_reply(const Dict& reply);

// Reads "activeSnode" of a SupernodeHunter_status answer; "No active
// supernode found" when absent, the view's failure when not UTF-8 text.
Result<std::string> read_active_snode(const Dict& reply);

// Reads "myIp6" of a Core_nodeInfo answer.
Result<std::string> read_my_ip6(const Dict& reply);

// The arguments of the route query to supernode `snode`.
Dict snode_query_args(std::string_view snode, const Ip6Raw& src, const Ip6Raw& tar);

// Reads a route query answer for destination `dest`: "response" (Dict) with
// "recvTime" (any value), "n" (key, then the big-endian label; at least 40
// bytes, more are ignored) and "np" (exactly 2 bytes: 1, version). The key
// must give an address in fc00::/8 equal to `dest`, the label must not be 0.
Result<ResolvedRoute> read_snode_reply(const Dict& reply, const Ip6Raw& dest);

}  // namespace vvv
