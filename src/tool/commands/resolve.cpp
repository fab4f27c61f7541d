/*
 * Finds the full node address behind an IPv6 address by asking the daemon, first its session table
 * and then its active supernode, as the method allows. resolve_route makes the calls one after
 * another and hands each reply to a reader that checks it and returns a value or an error. The
 * supernode branch feeds one call into the next: the status names the node to ask, and the query
 * needs both addresses as raw bytes. Its answer is accepted only if the returned key hashes to the
 * address that was asked for.
 */
#include "tool/commands/resolve.h"

#include <arpa/inet.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "keys/ip6.h"
#include "keys/public_key.h"

namespace vvv {
namespace {

// The length of a supernode "n": 32 key bytes and an 8-byte label.
constexpr std::size_t kNodeKeyEnd = PublicKey::kSize;
constexpr std::size_t kNodeLabelEnd = kNodeKeyEnd + 8;

// Shared by the two length checks in read_snode_reply, one for the key and one for the label after
// it.
ErrorReport bad_n_length(std::size_t length) {
  return ErrorReport(fmt::format("Invalid n length from snode: {}", length));
}

}  // namespace

std::optional<Ip6Raw> parse_ip6_raw(std::string_view text) {
  // inet_pton reads a C string: an embedded NUL would hide what follows it.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  // A string_view need not end in a zero byte, which inet_pton relies on, hence the copy.
  const std::string terminated(text);
  Ip6Raw raw{};
  if (::inet_pton(AF_INET6, terminated.c_str(), raw.data()) != 1) return std::nullopt;
  return raw;
}

// Matches part of the text and minds the case: "lookup: no such session (x)" counts, "No such
// session" does not.
bool is_no_session(const AdminError& error) {
  return error.message().find("no such session") != std::string::npos;
}

Result<ResolvedRoute> read_session_reply(const Dict& reply) {
  auto addr = get_entry_text(reply, "addr");
  if (!addr) return std::move(addr).error();
  // The metric is read (it must be an Int) but not used.
  if (auto metric = get_entry_int(reply, "metric"); !metric) return std::move(metric).error();
  auto address = parse_node_address(*addr);
  if (!address) return std::move(address).error();
  return ResolvedRoute{*address, std::string(kSourceSession)};
}

Result<std::string> read_active_snode(const Dict& reply) {
  const Value* snode = get(reply, "activeSnode");
  // Looked up with get() so that an absent entry gets this message instead of the general one
  // about a missing entry.
  if (snode == nullptr) return ErrorReport("No active supernode found");
  return snode->to_string();
}

Result<std::string> read_my_ip6(const Dict& reply) { return get_entry_text(reply, "myIp6"); }

Dict snode_query_args(std::string_view snode, const Ip6Raw& src, const Ip6Raw& tar) {
  // Passes the length explicitly, since addresses are full of zero bytes that would otherwise cut
  // the string short.
  const auto raw = [](const Ip6Raw& ip) {
    return std::string(reinterpret_cast<const char*>(ip.data()), ip.size());
  };
  Dict query;
  query["q"] = Value("sq");
  query["sq"] = Value("gr");
  query["src"] = Value(raw(src));
  query["tar"] = Value(raw(tar));
  Dict args;
  // This is the supernode being asked; the destination itself travels in "tar".
  args["address"] = Value(snode);
  args["args"] = Value(std::move(query));
  return args;
}

Result<ResolvedRoute> read_snode_reply(const Dict& reply, const Ip6Raw& dest) {
  auto response = get_entry_dict(reply, "response");
  if (!response) return std::move(response).error();
  const Dict& r = **response;
  // Checked before "n" and "np", so an answer without it is reported as no response and not as a
  // missing entry.
  if (!has(r, "recvTime")) return ErrorReport("Snode did not respond");
  auto n = get_entry_bytes(r, "n");
  if (!n) return std::move(n).error();
  auto np = get_entry_bytes(r, "np");
  if (!np) return std::move(np).error();

  if (np->size() != 2)
    return ErrorReport(fmt::format("Invalid np length from snode: {}", np->size()));
  // Goes through an unsigned byte so that 0xff is reported as 255 and not as a negative number.
  const auto np0 = static_cast<std::uint8_t>((*np)[0]);
  if (np0 != 1) return ErrorReport(fmt::format("Unhandled np[0] from snode: {}", np0));
  const std::uint16_t version = static_cast<std::uint8_t>((*np)[1]);

  // A reply too short to hold a key, or a key without its label, is refused
  // under a message of its own; the address checks come first whenever the
  // key is complete.
  if (n->size() < kNodeKeyEnd) return bad_n_length(n->size());
  PublicKey key;
  // Reads exactly 32 bytes, which the length check just above guarantees are there.
  std::memcpy(key.bytes.data(), n->data(), PublicKey::kSize);
  auto ip = ip6_from_key(key);
  if (!ip) {
    return ErrorReport("Bad response from snode: computed IPv6 does not start with fc")
        .caused_by(ip.error());
  }
  // Ties the answer to the question: a valid key of some other node is refused here, before its
  // label is looked at.
  if (!std::equal(ip->bytes.begin(), ip->bytes.end(), dest.begin())) {
    return ErrorReport(fmt::format("Snode returned wrong IP6: {}", ip6_text(*ip)));
  }
  if (n->size() < kNodeLabelEnd) return bad_n_length(n->size());

  std::uint64_t label = 0;
  // Shifts in one byte at a time, highest first: 02 60 00 27 at the end grows as 0x02, 0x0260,
  // 0x026000, 0x02600027. Without the unsigned cast a byte such as 0x80 could be sign-extended and
  // overwrite the higher bits.
  for (std::size_t i = kNodeKeyEnd; i < kNodeLabelEnd; ++i) {
    label = (label << 8) | static_cast<std::uint8_t>((*n)[i]);
  }
  if (label == 0) return ErrorReport("Snode provided route is zero");
  return ResolvedRoute{NodeAddress{version, RoutingLabel(label), key}, std::string(kSourceSnode)};
}

asio::awaitable<Result<std::optional<ResolvedRoute>>> resolve_route(
    Connection conn, std::string dest, std::optional<std::string> origin, ResolveMethod method) {
  using Outcome = Result<std::optional<ResolvedRoute>>;

  if (method != ResolveMethod::Snode) {
    Dict args;
    args["ip6"] = Value(dest);
    auto reply = co_await invoke(conn, "SessionManager_sessionStatsByIP", std::move(args));
    if (reply) {
      // A session reply that cannot be read is an error at once; it does not fall through to the
      // supernode, even with Default.
      auto route = read_session_reply(*reply);
      if (!route) co_return Outcome(std::move(route).error());
      co_return Outcome(std::optional<ResolvedRoute>(std::move(*route)));
    }
    // Only a missing session lets the search go on. Other failures, a time-out included, end it
    // here.
    if (!is_no_session(reply.error())) co_return Outcome(reply.error().to_report());
    // The one place that returns not-found.
    if (method == ResolveMethod::Session) co_return Outcome(std::optional<ResolvedRoute>());
  }

  auto status = co_await invoke(conn, "SupernodeHunter_status", Dict{});
  if (!status) co_return Outcome(status.error().to_report());
  auto snode = read_active_snode(*status);
  if (!snode) co_return Outcome(std::move(snode).error());

  std::string src_text;
  if (origin) {
    src_text = std::move(*origin);
  } else {
    auto info = co_await invoke(conn, "Core_nodeInfo", Dict{});
    if (!info) co_return Outcome(info.error().to_report());
    auto mine = read_my_ip6(*info);
    if (!mine) co_return Outcome(std::move(mine).error());
    src_text = std::move(*mine);
  }

  const auto tar = parse_ip6_raw(dest);
  if (!tar) co_return Outcome(ErrorReport("Invalid dest IPv6 address"));
  const auto src = parse_ip6_raw(src_text);
  if (!src) co_return Outcome(ErrorReport("Invalid src IPv6 address"));

  auto reply =
      co_await invoke(conn, "SubnodePathfinder_queryNode", snode_query_args(*snode, *src, *tar));
  if (!reply) co_return Outcome(reply.error().to_report());
  // Takes the same tar that was sent, so that the reader can compare the returned key with it.
  auto route = read_snode_reply(*reply, *tar);
  if (!route) co_return Outcome(std::move(route).error());
  co_return Outcome(std::optional<ResolvedRoute>(std::move(*route)));
}

}  // namespace vvv
