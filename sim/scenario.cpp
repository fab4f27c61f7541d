/*
 * Turns a JSON scenario into a checked Scenario and can append generated nodes to it. Each JSON
 * object is read through a Fields object, which notes the keys asked for and at the end refuses
 * the rest; the first error ends the parse and carries the name of the place it occurred in. Nodes
 * are read before the supernode's name is looked up among them, and uniqueness across nodes is
 * checked last. Parsing only stores the "generate" numbers: creating those nodes takes a separate
 * call of generate_nodes(), which adds them at the end, so existing node indexes stay valid.
 */
#include "scenario.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <thread>

namespace vvv::sim {
namespace {

using nlohmann::json;

// Reads the members of one JSON object, refusing keys it was not asked about.
class Fields {
 public:
  // Keeps a reference, so the JSON value must outlive the reader. Nothing is checked yet:
  // check_object() has to come before the other members, which assume an object. The text in where
  // opens each error message.
  Fields(const json& j, std::string where) : j_(j), where_(std::move(where)) {}

  Status check_object() const {
    if (!j_.is_object()) return err("must be an object");
    return {};
  }

  // Asking for a key is what makes it a known one, whether or not it is present. A key read
  // through at() alone would be reported as unknown later.
  bool has(const std::string& key) {
    seen_.insert(key);
    return j_.contains(key);
  }
  // Throws when the key is absent, so has() comes first.
  const json& at(const std::string& key) const { return j_.at(key); }

  Result<std::string> text(const std::string& key) {
    if (!has(key)) return err("needs \"" + key + "\"");
    if (!j_[key].is_string()) return err("\"" + key + "\" must be a string");
    return j_[key].get<std::string>();
  }
  // An absent key is no error and leaves out untouched, so the default the caller put there stays
  // in force. The other opt_ readers work the same way.
  Status opt_text(const std::string& key, std::optional<std::string>& out) {
    if (!has(key)) return {};
    auto t = text(key);
    if (!t) return t.error();
    out = std::move(*t);
    return {};
  }
  // Goes through a temporary optional, because a plain string cannot show whether the key was
  // there; an empty string in the JSON does replace the default.
  Status opt_text(const std::string& key, std::string& out) {
    std::optional<std::string> t;
    if (auto s = opt_text(key, t); !s) return s;
    if (t) out = std::move(*t);
    return {};
  }
  Status opt_int(const std::string& key, std::int64_t& out, std::int64_t min = INT64_MIN,
                 std::int64_t max = INT64_MAX) {
    if (!has(key)) return {};
    const json& v = j_[key];
    // Integers above INT64_MAX are held as unsigned, and get<std::int64_t>() would turn
    // 9223372036854775808 into a negative number that might pass the range check. A number such as
    // 1.0 is a float to the JSON library and is refused too.
    if (!v.is_number_integer() ||
        (v.is_number_unsigned() &&
         v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))) {
      return err("\"" + key + "\" must be an integer");
    }
    const auto n = v.get<std::int64_t>();
    // Both bounds are inclusive.
    if (n < min || n > max) {
      return err("\"" + key + "\" must be between " + std::to_string(min) + " and " +
                 std::to_string(max));
    }
    out = n;
    return {};
  }
  Status opt_bool(const std::string& key, bool& out) {
    if (!has(key)) return {};
    if (!j_[key].is_boolean()) return err("\"" + key + "\" must be true or false");
    out = j_[key].get<bool>();
    return {};
  }
  // Call this after the last has() or reader of an object; a key asked for later would still count
  // as unknown here.
  Status no_unknown_keys() const {
    for (const auto& [key, _] : j_.items()) {
      if (!seen_.count(key)) return err("unknown key \"" + key + "\"");
    }
    return {};
  }
  ErrorReport err(const std::string& what) const { return ErrorReport(where_ + ": " + what); }

 private:
  const json& j_;
  std::string where_;
  std::set<std::string> seen_;
};

// Leaves the enclosing function with the error of a failed step. A success value is dropped, so
// steps whose value is needed are written out instead. The do/while makes it a single statement,
// which lets it follow an if without braces.
#define SIM_TRY(expr)               \
  do {                              \
    if (auto s_ = (expr); !s_) {    \
      return std::move(s_).error(); \
    }                               \
  } while (false)

Result<KeyBytes> key_field(Fields& f, const std::string& key) {
  auto text = f.text(key);
  if (!text) return text.error();
  auto parsed = parse_key_text(*text);
  if (!parsed) return f.err("\"" + key + "\" is not a key text: " + *text);
  return *parsed;
}

// Starts from the present value, so a missing "version" keeps the default. The range check up to
// 65535 comes before the cast, which therefore loses nothing.
Status version_field(Fields& f, std::uint16_t& out) {
  std::int64_t v = out;
  SIM_TRY(f.opt_int("version", v, 0, 65535));
  out = static_cast<std::uint16_t>(v);
  return {};
}

// Only "lladdr" is required. The counters are read without bounds, so negative values are accepted
// as well.
Status parse_peer(const json& j, const std::string& where, PeerLink& peer) {
  Fields f(j, where);
  SIM_TRY(f.check_object());
  auto lladdr = f.text("lladdr");
  if (!lladdr) return lladdr.error();
  peer.lladdr = *lladdr;
  SIM_TRY(f.opt_text("state", peer.state));
  SIM_TRY(f.opt_int("recvKbps", peer.recv_kbps));
  SIM_TRY(f.opt_int("sendKbps", peer.send_kbps));
  SIM_TRY(f.opt_int("duplicates", peer.duplicates));
  SIM_TRY(f.opt_int("lostPackets", peer.lost_packets));
  SIM_TRY(f.opt_int("receivedOutOfRange", peer.received_out_of_range));
  SIM_TRY(f.opt_text("user", peer.user));
  return f.no_unknown_keys();
}

Status parse_session(const json& j, const std::string& where, Session& session) {
  Fields f(j, where);
  SIM_TRY(f.check_object());
  // opt_int() accepts a missing key, so the one required number needs this check of its own.
  if (!f.has("handle")) return f.err("needs \"handle\"");
  std::int64_t handle = 0;
  std::int64_t send_handle = 0;
  // Read as 64 bits and limited to 0 to 4294967295 before narrowing; an oversized handle is an
  // error instead of wrapping to another session's number.
  SIM_TRY(f.opt_int("handle", handle, 0, 0xFFFFFFFF));
  SIM_TRY(f.opt_int("sendHandle", send_handle, 0, 0xFFFFFFFF));
  session.handle = static_cast<std::uint32_t>(handle);
  session.send_handle = static_cast<std::uint32_t>(send_handle);
  SIM_TRY(f.opt_text("state", session.state));
  SIM_TRY(f.opt_int("metric", session.metric));
  SIM_TRY(f.opt_int("duplicates", session.duplicates));
  SIM_TRY(f.opt_int("lostPackets", session.lost_packets));
  SIM_TRY(f.opt_int("receivedOutOfRange", session.received_out_of_range));
  return f.no_unknown_keys();
}

Status parse_node(const json& j, std::size_t index, Node& node) {
  node.name = "node" + std::to_string(index);
  // The name is looked up directly because the error prefix needs it before the reader exists. A
  // name of the wrong type is ignored here, so errors say "node0" for the first node, and is then
  // reported by opt_text() below.
  if (j.is_object() && j.contains("name") && j["name"].is_string()) {
    node.name = j["name"].get<std::string>();
  }
  Fields named(j, "node " + node.name);
  SIM_TRY(named.check_object());
  SIM_TRY(named.opt_text("name", node.name));
  auto key = key_field(named, "key");
  if (!key) return key.error();
  node.key = *key;
  // The address follows from the key and cannot be set: an "ip6" key in the scenario is refused as
  // unknown.
  node.ip6 = ip6_of(node.key);
  SIM_TRY(version_field(named, node.version));
  auto path = named.text("path");
  if (!path) return path.error();
  auto label = parse_label(*path);
  // Label 0 parses but is refused like malformed text, so a parsed node has a nonzero label.
  if (!label || *label == 0) return named.err("\"path\" is not a routing label: " + *path);
  node.label = *label;
  const std::string where = "node " + node.name;
  if (named.has("peer")) {
    // The filled optional is what makes the node a peer. It is created first so that parse_peer()
    // only overwrites the defaults the JSON mentions.
    node.peer.emplace();
    SIM_TRY(parse_peer(named.at("peer"), where + " peer", *node.peer));
  }
  if (named.has("session")) {
    node.session.emplace();
    SIM_TRY(parse_session(named.at("session"), where + " session", *node.session));
  }
  SIM_TRY(named.opt_bool("known_to_snode", node.known_to_snode));
  if (named.has("router_ping")) {
    Fields rp(named.at("router_ping"), where + " router_ping");
    SIM_TRY(rp.check_object());
    SIM_TRY(rp.opt_int("lag", node.router_ping.lag_ms, 0));
    SIM_TRY(rp.opt_text("error", node.router_ping.error));
    SIM_TRY(rp.no_unknown_keys());
  }
  if (named.has("switch_ping")) {
    const json& sp_json = named.at("switch_ping");
    // Two forms are accepted: true or false sets only whether the node is reachable, an object
    // sets the details of the pong and leaves reachability at its default.
    if (sp_json.is_boolean()) {
      node.switch_reachable = sp_json.get<bool>();
    } else {
      Fields sp(sp_json, where + " switch_ping");
      SIM_TRY(sp.check_object());
      SIM_TRY(sp.opt_int("ms", node.switch_ping.ms, 0));
      SIM_TRY(sp.opt_text("lladdr", node.switch_ping.lladdr));
      SIM_TRY(sp.opt_text("rpath", node.switch_ping.rpath));
      SIM_TRY(sp.opt_text("snode", node.switch_ping.snode));
      SIM_TRY(sp.no_unknown_keys());
    }
  }
  return named.no_unknown_keys();
}

Status parse_function(const std::string& name, const json& j, CannedFunction& fn) {
  Fields f(j, "function " + name);
  SIM_TRY(f.check_object());
  if (f.has("answer")) {
    auto answer = value_from_json(f.at("answer"));
    if (!answer || answer->kind() != Kind::Dict) {
      // Two failures meet here: a value that could not be converted passes on its own message, one
      // that converted to something other than a dict gets a fixed one.
      return f.err(answer ? "\"answer\" must be an object" : answer.error().message());
    }
    fn.answer = std::move(answer->dict());
  }
  if (f.has("args")) {
    auto args = value_from_json(f.at("args"));
    if (!args || args->kind() != Kind::Dict) {
      return f.err(args ? "\"args\" must be an object" : args.error().message());
    }
    fn.arg_descriptions = std::move(args->dict());
  }
  return f.no_unknown_keys();
}

// Rules are appended in the order the functions are visited and, within a function, in the order
// of its list.
Status parse_faults(const json& j, std::vector<FaultRule>& out) {
  if (!j.is_object()) return ErrorReport("faults: must be an object keyed by function name");
  for (const auto& [function, item] : j.items()) {
    // A function may have one rule or a list of them. A single rule is wrapped into a list of one,
    // so {"ping": {...}} and {"ping": [{...}]} mean the same.
    for (const auto& one : item.is_array() ? item : json::array({item})) {
      auto rule = parse_fault_rule(function, one);
      if (!rule) return rule.error();
      out.push_back(std::move(*rule));
    }
  }
  return {};
}

// The Responder finds nodes through maps keyed by handle, key and label, where two nodes with the
// same value could not both be found, and the supernode is chosen by name. Handles are compared
// only among nodes that have a session.
Status check_unique(const Scenario& s) {
  std::set<std::string> names;
  std::set<std::uint32_t> handles;
  std::set<std::uint64_t> labels;
  std::set<KeyBytes> keys;
  for (const auto& node : s.nodes) {
    if (!names.insert(node.name).second) return ErrorReport("duplicate node name " + node.name);
    if (!keys.insert(node.key).second) {
      return ErrorReport("node " + node.name + ": its key is used by another node");
    }
    if (!labels.insert(node.label).second) {
      return ErrorReport("node " + node.name + ": path " + label_text(node.label) +
                         " is used by another node");
    }
    if (node.session && !handles.insert(node.session->handle).second) {
      return ErrorReport("node " + node.name + ": session handle " +
                         std::to_string(node.session->handle) + " is used by another node");
    }
  }
  return {};
}

Status parse_into(const json& j, Scenario& s) {
  Fields f(j, "scenario");
  SIM_TRY(f.check_object());
  SIM_TRY(f.opt_text("password", s.password));
  if (s.password && s.password->empty()) s.password.reset();  // empty: no password
  if (f.has("users")) {
    const json& users = f.at("users");
    // A given list replaces the default users instead of adding to them, so an empty list leaves
    // none.
    s.users.clear();
    if (!users.is_array()) return f.err("\"users\" must be a list of strings");
    for (const auto& u : users) {
      if (!u.is_string()) return f.err("\"users\" must be a list of strings");
      s.users.push_back(u.get<std::string>());
    }
  }
  if (f.has("self")) {
    Fields self(f.at("self"), "self");
    SIM_TRY(self.check_object());
    auto key = key_field(self, "key");
    if (!key) return key.error();
    s.self_key = *key;
    SIM_TRY(version_field(self, s.self_version));
    SIM_TRY(self.no_unknown_keys());
  }
  if (f.has("page_size")) {
    Fields pages(f.at("page_size"), "page_size");
    SIM_TRY(pages.check_object());
    // Page sizes start at 1, because a page of 0 entries could not hold anything and a client
    // would not get through the list.
    SIM_TRY(pages.opt_int("functions", s.page_size.functions, 1));
    SIM_TRY(pages.opt_int("peers", s.page_size.peers, 1));
    SIM_TRY(pages.opt_int("handles", s.page_size.handles, 1));
    SIM_TRY(pages.no_unknown_keys());
  }
  SIM_TRY(f.opt_int("switch_timeout_ms", s.switch_timeout_ms, 0));
  SIM_TRY(f.opt_text("unknown_router_ping_error", s.unknown_router_ping_error));
  if (f.has("nodes")) {
    const json& nodes = f.at("nodes");
    if (!nodes.is_array()) return f.err("\"nodes\" must be a list");
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      Node node;
      SIM_TRY(parse_node(nodes[i], i, node));
      s.nodes.push_back(std::move(node));
    }
  }
  if (f.has("supernode")) {
    auto name = f.text("supernode");
    if (!name) return name.error();
    // Takes the first match. Duplicate names are refused by check_unique() at the end, so in an
    // accepted scenario it is the only one.
    const auto it = std::find_if(s.nodes.begin(), s.nodes.end(),
                                 [&](const Node& n) { return n.name == *name; });
    if (it == s.nodes.end()) return f.err("\"supernode\" names no node: " + *name);
    // Stored as an index because the vector may grow later, which would leave a pointer or
    // iterator dangling.
    s.supernode = static_cast<std::size_t>(it - s.nodes.begin());
  }
  if (f.has("functions")) {
    const json& fns = f.at("functions");
    if (!fns.is_object()) return f.err("\"functions\" must be an object");
    for (const auto& [name, item] : fns.items()) {
      // The index operator creates the entry before parsing, so a function given as {} is still
      // entered, with nothing set by the scenario.
      SIM_TRY(parse_function(name, item, s.functions[name]));
    }
  }
  if (f.has("faults")) SIM_TRY(parse_faults(f.at("faults"), s.faults));
  if (f.has("generate")) {
    Fields gen(f.at("generate"), "generate");
    SIM_TRY(gen.check_object());
    SIM_TRY(gen.opt_int("peers", s.generate.peers, 0, 1000000));
    SIM_TRY(gen.opt_int("sessions", s.generate.sessions, 0, 1000000));
    // The seed may not be negative, so the cast to unsigned below keeps its value; without the key
    // it is 1.
    std::int64_t seed = 1;
    SIM_TRY(gen.opt_int("seed", seed, 0));
    s.generate.seed = static_cast<std::uint64_t>(seed);
    SIM_TRY(gen.no_unknown_keys());
  }
  SIM_TRY(f.no_unknown_keys());
  return check_unique(s);
}

}  // namespace

Result<Scenario> parse_scenario(const json& j) {
  Scenario s;
  // The JSON library reports misuse by exceptions; they become an ordinary error here, so callers
  // only have the Result to look at.
  try {
    if (auto status = parse_into(j, s); !status) return std::move(status).error();
  } catch (const json::exception& e) {
    // Every access is type-checked first; this only guards against a slip.
    return ErrorReport(std::string("scenario: ") + e.what());
  }
  return s;
}

Result<Scenario> load_scenario_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return ErrorReport("cannot open scenario file " + path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  // The last argument turns exceptions off: malformed text gives a discarded value, which has to
  // be tested before use.
  json j = json::parse(buffer.str(), nullptr, false);
  if (j.is_discarded()) return ErrorReport("scenario file " + path + " is not valid JSON");
  auto scenario = parse_scenario(j);
  // Adds the file path to an error that so far only names the place inside the scenario.
  if (!scenario) return scenario.error().wrap("in scenario file " + path);
  return scenario;
}

namespace {

// Key i comes from a generator seeded with (seed, i), so the keys do not
// depend on how the work is split. The search for keys with fc addresses
// takes about 256 double SHA-512 rounds per key, so it runs on one thread
// per core, up to 8.
std::vector<KeyBytes> synthetic_keys(std::size_t count, std::uint64_t seed) {
  // Sized in full before any thread starts, so the elements stay in place while the workers write
  // to them.
  std::vector<KeyBytes> keys(count);
  // hardware_concurrency() may return 0 when the number is not known; the clamp turns that into
  // one worker.
  const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  const auto work = [&](std::size_t first) {
    // Each worker takes every workers-th key from its own start: with 4 workers, worker 1 makes
    // keys 1, 5, 9 and so on. No two threads write the same element, so no lock is needed.
    for (std::size_t i = first; i < count; i += workers) {
      // seed_seq keeps only 32 bits of each number, so both 64-bit values are passed in halves;
      // otherwise seeds that differ only in their upper half would give the same keys.
      std::seed_seq seq{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                        static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i >> 32)};
      std::mt19937_64 rng(seq);
      keys[i] = synthetic_key(rng);
    }
  };
  std::vector<std::thread> threads;
  // Starts at 1 because the calling thread does share 0 itself. The second condition avoids idle
  // threads: for 2 keys and 8 workers one thread is started, and the step of 8 still covers keys 0
  // and 1.
  for (std::size_t w = 1; w < workers && w < count; ++w) threads.emplace_back(work, w);
  work(0);
  // The threads use keys and work by reference, so they have to end before this function returns.
  for (auto& t : threads) t.join();
  return keys;
}

}  // namespace

// Adds as many nodes as the larger of the two counts; the first peers of them get a link and the
// first sessions a session. With 5 and 3 that is 5 nodes, of which gen0 to gen2 have both. Values
// come from one generator in a fixed order, so an added or moved rng() call changes what a given
// seed produces.
void generate_nodes(Scenario& scenario, std::int64_t peers, std::int64_t sessions,
                    std::uint64_t seed) {
  // Repeating the first state makes it three times as likely as each of the others.
  static constexpr const char* kStates[] = {"ESTABLISHED", "ESTABLISHED", "ESTABLISHED",
                                            "UNRESPONSIVE", "HANDSHAKE"};
  static constexpr std::int64_t kMetrics[] = {0xFFFFFFFF, 0xFFFFFFFE, 0xFF710005, 0xFF700010,
                                              0xFF600003, 0xFF300001, 0xFF100002, 0xFFFF0001};
  std::mt19937_64 rng(seed);
  std::set<std::uint64_t> labels;
  std::set<std::uint32_t> handles;
  for (const auto& node : scenario.nodes) {
    labels.insert(node.label);
    if (node.session) handles.insert(node.session->handle);
  }
  std::uint64_t next_label = 0x100;
  const auto fresh_label = [&] {
    while (labels.count(next_label)) ++next_label;
    // The counter is not advanced here; the label now in the set makes the next call move past it.
    labels.insert(next_label);
    return next_label;
  };
  // Handles follow the scenario's greatest one; past 4294967295 they wrap
  // round to 0 and skip the handles the scenario's nodes hold.
  std::uint32_t next_handle = handles.empty() ? 1 : *handles.rbegin() + 1;
  const auto fresh_handle = [&] {
    while (handles.count(next_handle)) ++next_handle;
    handles.insert(next_handle);
    return next_handle++;
  };
  const std::int64_t total = std::max(peers, sessions);
  const std::vector<KeyBytes> keys = synthetic_keys(static_cast<std::size_t>(total), seed);
  for (std::int64_t i = 0; i < total; ++i) {
    Node node;
    node.name = "gen" + std::to_string(i);
    node.key = keys[static_cast<std::size_t>(i)];
    node.ip6 = ip6_of(node.key);
    node.version = static_cast<std::uint16_t>(20 + rng() % 3);
    node.label = fresh_label();
    if (i < peers) {
      PeerLink peer;
      // Built from the index alone, without a random draw. Host numbers run from 1 to 254 and then
      // repeat, while ports stay within 10000 to 59999 and differ when a host number comes round:
      // node 0 gets host 1, port 10000, node 254 gets host 1, port 21426.
      peer.lladdr = "udp 192.0.2." + std::to_string(1 + i % 254) + ":" +
                    std::to_string(10000 + (i * 7919) % 50000);
      peer.state = kStates[rng() % std::size(kStates)];
      peer.recv_kbps = static_cast<std::int64_t>(rng() % 5000);
      peer.send_kbps = static_cast<std::int64_t>(rng() % 5000);
      // About nine in ten nodes get 0. The second draw happens only when the first one hits, so
      // the number of draws varies between nodes but still follows from the seed.
      peer.duplicates = rng() % 10 == 0 ? static_cast<std::int64_t>(rng() % 20) : 0;
      peer.lost_packets = rng() % 8 == 0 ? static_cast<std::int64_t>(rng() % 50) : 0;
      if (i % 3 == 0) peer.user = "user-" + std::to_string(i);
      node.peer = std::move(peer);
    }
    if (i < sessions) {
      Session session;
      session.handle = fresh_handle();
      // Keeps the low 32 bits of the draw. Unlike the handle above it is no lookup key, so it is
      // not checked for repeats.
      session.send_handle = static_cast<std::uint32_t>(rng());
      session.state = kStates[rng() % std::size(kStates)];
      session.metric = kMetrics[rng() % std::size(kMetrics)];
      session.duplicates = rng() % 10 == 0 ? static_cast<std::int64_t>(rng() % 5) : 0;
      session.lost_packets = rng() % 10 == 0 ? static_cast<std::int64_t>(rng() % 9) : 0;
      node.session = session;
    }
    // Drawn for every generated node, whether or not it has a link or a session.
    node.known_to_snode = rng() % 2 == 0;
    scenario.nodes.push_back(std::move(node));
  }
}

}  // namespace vvv::sim
