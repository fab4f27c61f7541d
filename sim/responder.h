// Responder: the request handling of the simulated router, without sockets.
//
// handle() takes one received datagram and says what to do: the datagrams to
// send back (each with a delay), whether to end the process, and the request
// log line. Requests are bencoded dicts; plain ones carry "q", "args" and
// "txid"; authenticated ones carry "q" = "auth", "aq", "args", "cookie",
// "hash" and "txid" and are verified as the daemon does (the hash field is
// replaced by sha256(password + cookie) in hex, the dict is re-encoded
// canonically, and its sha256 in hex must equal the received hash). With a
// password configured every function but "ping" and "cookie" needs
// authentication; failures answer {"error": "Auth failed."}. Every answer
// echoes the request's "txid" unless a fault rule says otherwise.
//
// Never fails and never throws on any input: undecodable datagrams and
// non-dict values are logged and ignored.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bencode/value.h"
#include "scenario.h"

namespace vvv::sim {

// Largest UDP payloads: 65535 minus the IPv4 (20) or IPv6 (none in the
// payload length) header and the UDP header (8).
inline constexpr std::size_t kMaxDatagramIp4 = 65507;
inline constexpr std::size_t kMaxDatagramIp6 = 65527;

struct Outgoing {
  std::string bytes;
  std::int64_t delay_ms = 0;
};

struct Reaction {
  std::vector<Outgoing> replies;
  bool exit = false;
  std::string log_line;  // one JSON object, no line feed
};

class Responder {
 public:
  Responder(Scenario scenario, std::size_t max_datagram = kMaxDatagramIp4, std::uint64_t seed = 1);

  Reaction handle(std::string_view datagram);

  const Scenario& scenario() const { return scenario_; }

 private:
  Dict dispatch(const std::string& function, const Dict& args);
  bool authenticated(const Dict& request) const;
  std::string new_cookie();

  Dict available_functions(const Dict& args) const;
  Dict peer_stats(const Dict& args) const;
  Dict get_handles(const Dict& args) const;
  Dict session_stats(const Dict& args) const;
  Dict session_stats_by_ip(const Dict& args) const;
  Dict supernode_status() const;
  Dict node_info() const;
  Dict query_node(const Dict& args) const;
  Dict switch_ping(const Dict& args) const;

  std::vector<Outgoing> render(Dict answer, const Value* txid, const FaultRule* rule);
  std::string garbage();

  Scenario scenario_;
  std::size_t max_datagram_;
  std::mt19937_64 rng_;
  std::map<std::string, Dict, std::less<>> catalogue_;  // function -> argument descriptions
  std::map<std::string, std::uint64_t, std::less<>> calls_;
  // Indexes into scenario_.nodes, which never changes after construction.
  std::vector<std::size_t> peers_;
  std::vector<std::size_t> sessions_;
  std::map<std::uint32_t, std::size_t> by_handle_;
  std::map<Ip6Bytes, std::size_t> by_ip6_;
  std::map<KeyBytes, std::size_t> by_key_;
  std::map<std::uint64_t, std::size_t> by_label_;
  std::uint64_t next_cookie_;
  std::set<std::string> cookies_;
  std::deque<std::string> cookie_order_;
};

}  // namespace vvv::sim
