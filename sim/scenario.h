// Scenario: the network that the simulated router pretends to be part of.
//
// Loaded from a JSON document (schema in sim/README.md): the admin password,
// the router's own key, a list of nodes (each with a key, version and path,
// and optionally a peer link, a session, a supernode entry, router-ping and
// switch-ping behaviour), the active supernode, canned functions, fault rules
// and page sizes. Loading validates everything up front, so answering a
// request never meets a malformed scenario; a failure names the bad entry.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "addressing.h"
#include "base/result.h"
#include "bencode/value.h"
#include "faults.h"

namespace vvv::sim {

struct PeerLink {
  std::string lladdr;
  std::string state = "ESTABLISHED";
  std::int64_t recv_kbps = 0;
  std::int64_t send_kbps = 0;
  std::int64_t duplicates = 0;
  std::int64_t lost_packets = 0;
  std::int64_t received_out_of_range = 0;
  std::optional<std::string> user;
};

struct Session {
  std::uint32_t handle = 0;
  std::uint32_t send_handle = 0;
  std::string state = "ESTABLISHED";
  std::int64_t metric = 0xFFFFFFFF;
  std::int64_t duplicates = 0;
  std::int64_t lost_packets = 0;
  std::int64_t received_out_of_range = 0;
};

// How the node answers router pings ("pn" queries).
struct RouterPing {
  std::int64_t lag_ms = 10;
  std::optional<std::string> error;  // answered instead of a pong
};

// What a switch ping along the node's path reports.
struct SwitchPing {
  std::int64_t ms = 1;
  std::optional<std::string> lladdr;  // default: the peer link's lladdr, if any
  std::optional<std::string> rpath;
  std::optional<std::string> snode;
};

struct Node {
  std::string name;
  KeyBytes key{};
  Ip6Bytes ip6{};
  std::uint16_t version = 21;
  std::uint64_t label = 0;
  std::optional<PeerLink> peer;
  std::optional<Session> session;
  bool known_to_snode = false;
  RouterPing router_ping;
  bool switch_reachable = true;
  SwitchPing switch_ping;

  std::string address() const { return full_address(version, label, key); }
};

struct CannedFunction {
  Dict answer;
  Dict arg_descriptions;  // name -> {"type": ..., "required": ...}, sent as given
};

struct PageSizes {
  std::int64_t functions = 20;
  std::int64_t peers = 8;
  std::int64_t handles = 64;
};

struct Generate {
  std::int64_t peers = 0;
  std::int64_t sessions = 0;
  std::uint64_t seed = 1;
};

struct Scenario {
  std::optional<std::string> password;  // none (or empty): no call needs authentication
  std::vector<std::string> users = {"admin"};
  std::optional<KeyBytes> self_key;
  std::uint16_t self_version = 21;
  std::vector<Node> nodes;
  std::optional<std::size_t> supernode;  // index into nodes
  std::map<std::string, CannedFunction> functions;
  std::vector<FaultRule> faults;
  PageSizes page_size;
  std::int64_t switch_timeout_ms = 2000;
  std::string unknown_router_ping_error = "Timeout";
  Generate generate;
};

Result<Scenario> parse_scenario(const nlohmann::json& json);
Result<Scenario> load_scenario_file(const std::string& path);

// Appends max(peers, sessions) synthetic nodes: `peers` of them with peer
// links and `sessions` with sessions, keys with fc addresses drawn from
// generators seeded with `seed` (the same seed gives the same network),
// labels and handles that do not collide with the existing nodes (handles
// follow the greatest existing one, wrapping round past 4294967295), and
// varied states, rates and metrics. The key search runs on one thread per
// core, up to 8 (about 256 double SHA-512 rounds per key); the scenario is
// not shared while this runs.
void generate_nodes(Scenario& scenario, std::int64_t peers, std::int64_t sessions,
                    std::uint64_t seed);

}  // namespace vvv::sim
