/*
 * Turns one request datagram into a log line and the replies to send, following a scenario and its
 * fault rules. handle decodes the request, counts the call, picks a rule and checks
 * authentication; dispatch builds the regular answer, and render adds the txid, applies the rule
 * and encodes. The constructor indexes the nodes by position in scenario_.nodes, so that list must
 * not be reordered afterwards. Cookies, call counts and the random generator carry over between
 * requests, which makes answers depend on the order of calls.
 */
#include "responder.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>

#include "bencode/codec.h"
#include "json_value.h"

namespace vvv::sim {
namespace {

using nlohmann::json;

constexpr std::string_view kAuthFailed = "Auth failed.";
// How many issued cookies are remembered; older ones are dropped, which bounds the memory however
// many are requested.
constexpr std::size_t kCookieMemory = 4096;

Dict error_answer(std::string_view text) { return Dict{{"error", Value(text)}}; }

// Describes one argument: describe("Int", false) gives {"required": 0, "type": "Int"}.
Value describe(std::string_view type, bool required) {
  return Value(Dict{{"required", Value(required ? 1 : 0)}, {"type", Value(type)}});
}

// Feeds the function listing and has no say in what is answered: dispatch has its own chain of
// names, so a new built-in function has to be added in both places. ping and cookie are answered
// there but not listed here.
std::map<std::string, Dict, std::less<>> builtin_catalogue() {
  const Value page = describe("Int", false);
  return {
      {"Admin_availableFunctions", Dict{{"page", page}}},
      {"AuthorizedPasswords_list", Dict{}},
      {"Core_nodeInfo", Dict{}},
      {"InterfaceController_peerStats", Dict{{"page", page}}},
      {"SessionManager_getHandles", Dict{{"page", page}}},
      {"SessionManager_sessionStats", Dict{{"handle", describe("Int", true)}}},
      {"SessionManager_sessionStatsByIP", Dict{{"ip6", describe("String", true)}}},
      {"SubnodePathfinder_queryNode",
       Dict{{"address", describe("String", true)}, {"args", describe("Dict", true)}}},
      {"SupernodeHunter_status", Dict{}},
      {"SwitchPinger_ping", Dict{{"path", describe("String", true)},
                                 {"data", describe("String", false)},
                                 {"keyPing", describe("Int", false)},
                                 {"lladdr", describe("Int", false)},
                                 {"rpath", describe("Int", false)},
                                 {"snode", describe("Int", false)},
                                 {"timeout", describe("Int", false)}}},
  };
}

// Returns the digest as hex text, since that is the form in which it is compared with a request's
// "hash" and hashed again.
std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return hex_encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Treats a missing entry and one of another kind alike. The pointer refers into `dict` and must
// not outlive it.
const std::string* string_entry(const Dict& dict, std::string_view key) {
  const Value* v = get(dict, key);
  return v != nullptr && v->kind() == Kind::String ? &v->bytes() : nullptr;
}

// The page number of a paged call: absent means 0; anything else but an Int is refused.
std::optional<std::int64_t> page_of(const Dict& args) {
  const Value* v = get(args, "page");
  if (v == nullptr) return 0;
  if (v->kind() != Kind::Int) return std::nullopt;
  return v->integer();
}

// A missing entry, a non-Int and 0 count as false; another Int, even a negative one, counts as
// true.
bool flag(const Dict& args, std::string_view key) {
  const Value* v = get(args, key);
  return v != nullptr && v->kind() == Kind::Int && v->integer() != 0;
}

// Slices [page * size, page * size + size) out of `count` items.
struct Slice {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool more = false;
};
// With 25 items and size 10, page 1 is [10, 20) with more set, page 2 is [20, 25) without it, and
// page 3 is empty. The size must be at least 1, because the count is divided by it.
Slice page_slice(std::int64_t page, std::int64_t size, std::size_t count) {
  Slice s;
  // Compares by division before anything is multiplied, so a huge page number from a request
  // cannot overflow. Pages outside the range yield an empty slice at the end, not an error.
  if (page < 0 || page > static_cast<std::int64_t>(count / static_cast<std::size_t>(size))) {
    s.begin = s.end = count;
    return s;
  }
  s.begin = std::min(count, static_cast<std::size_t>(page) * static_cast<std::size_t>(size));
  s.end = std::min(count, s.begin + static_cast<std::size_t>(size));
  s.more = s.end < count;
  return s;
}

// Wall-clock time, so the value jumps when the system clock is set.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A different txid: a decimal one counts up by one, anything else gets a suffix.
std::string other_txid(const Value* txid) {
  if (txid == nullptr || txid->kind() != Kind::String) return "0";
  std::string t = txid->bytes();
  // "ab" becomes "ab-stale". The empty string is sent this way too, as all_of is true for it.
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return t + "-stale";
  }
  // Adds one with carry from the last digit: "17" becomes "18" and "199" becomes "200". Working on
  // text means a txid of many digits cannot overflow.
  for (auto it = t.rbegin(); it != t.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return t;
    }
    *it = '0';
  }
  // Reached when the digits were all 9 and are now 0: "999" becomes "1000".
  return "1" + t;
}

// Reads leading digits only, so "17" gives 17 and "12ab" gives 12. Without a number at the start,
// or with one too large, n keeps its 0.
Value int_txid(const Value* txid) {
  std::int64_t n = 0;
  if (txid != nullptr && txid->kind() == Kind::String) {
    const std::string& t = txid->bytes();
    std::from_chars(t.data(), t.data() + t.size(), n);
  }
  return Value(n);
}

// The answer encoded and padded with a "zpad" entry to exactly `target` bytes
// (or left as it is when it is already that long or longer).
std::string padded(Dict answer, std::size_t target) {
  const std::size_t base = encode_to_bytes(Value(answer)).size();
  // The entry adds "4:zpad" + digits(n) + ":" + n bytes.
  const std::size_t overhead_min = 6 + 1 + 1;
  if (base + overhead_min > target) return encode_to_bytes(Value(answer));
  // This first guess assumes a one-digit length, and the loop below shrinks it to make room for
  // the real digits. With base 100 and target 1000 it starts at 892, which would total 1002, and
  // stops at 890: 100 + 6 + 3 + 1 + 890 = 1000.
  std::size_t n = target - base - overhead_min;
  while (n > 0 && base + 6 + std::to_string(n).size() + 1 + n > target) --n;
  answer["zpad"] = Value(std::string(n, 'x'));
  return encode_to_bytes(Value(std::move(answer)));
}

}  // namespace

// The parameter is moved into scenario_ first, so the body has to read the member. Cookies count
// up from the start time in seconds.
Responder::Responder(Scenario scenario, std::size_t max_datagram, std::uint64_t seed)
    : scenario_(std::move(scenario)),
      max_datagram_(max_datagram),
      rng_(seed),
      catalogue_(builtin_catalogue()),
      next_cookie_(static_cast<std::uint64_t>(std::time(nullptr))) {
  if (sodium_init() < 0) std::abort();  // hashing below cannot work without it
  // A scenario function with a built-in name replaces its description, just as dispatch prefers
  // the scenario's answer.
  for (const auto& [name, fn] : scenario_.functions) catalogue_[name] = fn.arg_descriptions;
  for (std::size_t i = 0; i < scenario_.nodes.size(); ++i) {
    const Node& node = scenario_.nodes[i];
    // Positions are kept in node order, which fixes the order of records across pages.
    if (node.peer) peers_.push_back(i);
    if (node.session) {
      sessions_.push_back(i);
      by_handle_.emplace(node.session->handle, i);
    }
    by_ip6_.emplace(node.ip6, i);
    by_key_.emplace(node.key, i);
    by_label_.emplace(node.label, i);
  }
  // node_info dereferences self_key without a check, so it must be set here. A separate generator
  // is used so that making the key does not shift the sequence rng_ produces for garbage answers.
  if (!scenario_.self_key) {
    std::mt19937_64 key_rng(seed ^ 0x5e1f);
    scenario_.self_key = synthetic_key(key_rng);
  }
}

// The set answers lookups and the queue remembers age, so both must change together. The 4097th
// cookie pushes out the first, and requests that still use that one are then refused.
std::string Responder::new_cookie() {
  std::string cookie = std::to_string(next_cookie_++);
  cookies_.insert(cookie);
  cookie_order_.push_back(cookie);
  if (cookie_order_.size() > kCookieMemory) {
    cookies_.erase(cookie_order_.front());
    cookie_order_.pop_front();
  }
  return cookie;
}

// The expected hash is made in two steps: sha256 of password + cookie is placed in the "hash"
// entry, then the whole request is encoded and hashed again. The other entries are therefore
// covered as well, and a changed argument no longer matches.
bool Responder::authenticated(const Dict& request) const {
  const std::string* cookie = string_entry(request, "cookie");
  const std::string* hash = string_entry(request, "hash");
  if (string_entry(request, "aq") == nullptr || cookie == nullptr || hash == nullptr) return false;
  // Without a password nothing is checked beyond the shape.
  if (!scenario_.password) return true;
  // The cookie must be one issued by new_cookie and still remembered; using it does not remove it.
  if (!cookies_.count(*cookie)) return false;
  // Works on a copy because `hash` points into the request and is still needed for the comparison.
  Dict copy = request;
  copy["hash"] = Value(sha256_hex(*scenario_.password + *cookie));
  return *hash == sha256_hex(encode_to_bytes(Value(std::move(copy))));
}

Reaction Responder::handle(std::string_view datagram) {
  Reaction reaction;
  // The fields are preset so that log lines have the same keys even when the request cannot be
  // read.
  json log = {{"q", nullptr}, {"args", nullptr}, {"auth", false}, {"txid", nullptr}};
  auto decoded = decode_bytes(datagram);
  // Undecodable datagrams and non-Dicts are logged but get no reply, and they are not counted as
  // calls. The replace handler matters because dump would otherwise throw on text that is not
  // UTF-8.
  if (!decoded) {
    log["invalid"] = "not bencode: " + decoded.error().message();
    reaction.log_line = log.dump(-1, ' ', false, json::error_handler_t::replace);
    return reaction;
  }
  if (decoded->kind() != Kind::Dict) {
    log["invalid"] = std::string("not a dict but a ") + std::string(decoded->kind_name());
    reaction.log_line = log.dump(-1, ' ', false, json::error_handler_t::replace);
    return reaction;
  }
  // This reference and the pointers below look into `decoded`, which must stay alive and unchanged
  // until the replies are rendered.
  const Dict& request = decoded->dict();
  const Value* txid = get(request, "txid");
  const Value* args_value = get(request, "args");
  const std::string* q = string_entry(request, "q");
  // An authenticated call has "auth" in "q" and the real function in "aq". Rules, counters and
  // dispatch use the real name, so they treat both forms alike.
  const bool auth = q != nullptr && *q == "auth";
  const std::string* function_name = auth ? string_entry(request, "aq") : q;
  const std::string function = function_name ? *function_name : std::string();

  if (function_name) log["q"] = json_from_bytes(function);
  if (args_value) log["args"] = json_from_value(*args_value);
  // Records that the call was made in the authenticated form, not that its hash was accepted.
  log["auth"] = auth;
  if (txid) log["txid"] = json_from_value(*txid);
  // Finished before a rule is chosen, so calls that end in silence or exit still appear in the
  // log.
  reaction.log_line = log.dump(-1, ' ', false, json::error_handler_t::replace);

  // Static because `args` may refer to it; arguments that are not a Dict are treated as absent.
  static const Dict kNoArgs;
  const Dict& args =
      args_value != nullptr && args_value->kind() == Kind::Dict ? args_value->dict() : kNoArgs;

  // Counting starts at 1 and comes before the authentication check, so refused calls also advance
  // the number the rules are matched against.
  const std::uint64_t call_number = ++calls_[function];
  const FaultRule* rule = nullptr;
  // The first match wins and later rules are not combined with it, which is why rule order
  // matters.
  for (const auto& candidate : scenario_.faults) {
    if (candidate.function == function && candidate.matches(args, call_number)) {
      rule = &candidate;
      break;
    }
  }
  // Leaves before dispatch, so an exiting call sends nothing and issues no cookie.
  if (rule != nullptr && rule->has(FaultMode::Kind::Exit)) {
    reaction.exit = true;
    return reaction;
  }

  Dict answer;
  // With a password set, plain calls other than ping and cookie are refused; cookie has to stay
  // open because a client needs one to compute its hash. Calls in the "auth" form go through
  // authenticated even without a password, so a missing "hash" still fails.
  if (q == nullptr) {
    answer = error_answer("missing q");
  } else if (auth ? !authenticated(request)
                  : scenario_.password && function != "ping" && function != "cookie") {
    answer = error_answer(kAuthFailed);
  } else {
    answer = dispatch(function, args);
  }
  reaction.replies = render(std::move(answer), txid, rule);
  return reaction;
}

// The order of the steps decides which fault prevails when a rule has several: Silent beats the
// rest, the patch sees the error answer, and the txid modes act after the patch.
std::vector<Outgoing> Responder::render(Dict answer, const Value* txid, const FaultRule* rule) {
  using K = FaultMode::Kind;
  // Echoed with the kind it had in the request, so an Int txid comes back as an Int.
  if (txid != nullptr) answer["txid"] = *txid;
  if (rule == nullptr) return {Outgoing{encode_to_bytes(Value(std::move(answer))), 0}};
  if (rule->has(K::Silent)) return {};

  if (const FaultMode* m = rule->find(K::Error)) {
    // Replaces the whole answer, including the txid set above, which therefore has to be added
    // again.
    answer = error_answer(m->text);
    if (txid != nullptr) answer["txid"] = *txid;
  }
  // Runs with the txid already in place, so a patch can change or delete that as well. A patch
  // that is not an object can leave a non-Dict; an empty Dict then takes its place, because the
  // steps below need one.
  if (rule->patch) {
    Value patched(std::move(answer));
    rule->patch->apply(patched);
    answer = patched.kind() == Kind::Dict ? std::move(patched.dict()) : Dict{};
  }
  // The new value is derived from the request's txid, not from what a patch left. IntTxid comes
  // after NoTxid, so with both the entry is put back as an Int.
  if (rule->has(K::WrongTxid)) answer["txid"] = Value(other_txid(txid));
  if (rule->has(K::NoTxid)) answer.erase("txid");
  if (rule->has(K::IntTxid)) answer["txid"] = int_txid(txid);

  std::string bytes;
  // Only one of these shapes the body, in the order Garbage, NonDict, Huge. NonDict flattens the
  // entries into a List: {"q": "pong"} becomes ["q", "pong"].
  if (const FaultMode* m = rule->find(K::Garbage)) {
    bytes = m->text.empty() ? garbage() : m->text;
  } else if (rule->has(K::NonDict)) {
    List items;
    for (auto& [key, value] : answer) {
      items.emplace_back(key);
      items.push_back(std::move(value));
    }
    bytes = encode_to_bytes(Value(std::move(items)));
  } else if (rule->has(K::Huge)) {
    bytes = padded(std::move(answer), max_datagram_);
  } else {
    bytes = encode_to_bytes(Value(std::move(answer)));
  }

  const FaultMode* late = rule->find(K::Late);
  const std::int64_t delay = late != nullptr ? late->delay_ms : 0;
  // The braces copy `bytes`, which leaves the original to be moved into the second reply. Both
  // replies carry the same delay.
  std::vector<Outgoing> out{Outgoing{bytes, delay}};
  if (rule->has(K::Twice)) out.push_back(Outgoing{std::move(bytes), delay});
  return out;
}

std::string Responder::garbage() {
  // None of these can start a bencoded value.
  static constexpr std::string_view kLead = "!#$%&*?@XYZxyz\xff\xfe";
  std::string bytes;
  // The remainder is 0 to 56, so the length is 8 to 64 bytes.
  const std::size_t length = 8 + rng_() % 57;
  bytes.push_back(kLead[rng_() % kLead.size()]);
  while (bytes.size() < length) bytes.push_back(static_cast<char>(rng_() & 0xFF));
  return bytes;
}

Dict Responder::dispatch(const std::string& function, const Dict& args) {
  // Looked up first, so a scenario can replace a built-in function, even ping or cookie. Such an
  // answer ignores the arguments, and a replaced cookie call registers no cookie.
  if (const auto canned = scenario_.functions.find(function); canned != scenario_.functions.end()) {
    return canned->second.answer;
  }
  if (function == "ping") return Dict{{"q", Value("pong")}};
  if (function == "cookie") return Dict{{"cookie", Value(new_cookie())}};
  if (function == "AuthorizedPasswords_list") {
    List users;
    for (const auto& u : scenario_.users) users.emplace_back(u);
    // "total" must stay ahead of "users": a braced list is evaluated from left to right, and the
    // size has to be read before the list is moved away.
    return Dict{{"error", Value("none")},
                {"total", Value(static_cast<std::int64_t>(users.size()))},
                {"users", Value(std::move(users))}};
  }
  if (function == "Admin_availableFunctions") return available_functions(args);
  if (function == "InterfaceController_peerStats") return peer_stats(args);
  if (function == "SessionManager_getHandles") return get_handles(args);
  if (function == "SessionManager_sessionStats") return session_stats(args);
  if (function == "SessionManager_sessionStatsByIP") return session_stats_by_ip(args);
  if (function == "SupernodeHunter_status") return supernode_status();
  if (function == "Core_nodeInfo") return node_info();
  if (function == "SubnodePathfinder_queryNode") return query_node(args);
  if (function == "SwitchPinger_ping") return switch_ping(args);
  return error_answer("no such function");
}

Dict Responder::available_functions(const Dict& args) const {
  const auto page = page_of(args);
  if (!page) return error_answer("page must be an Int");
  const Slice s = page_slice(*page, scenario_.page_size.functions, catalogue_.size());
  Dict functions;
  auto it = catalogue_.begin();
  // The slice begins at the catalogue's size at most, so this reaches the end iterator but does
  // not pass it.
  std::advance(it, static_cast<std::ptrdiff_t>(s.begin));
  for (std::size_t i = s.begin; i < s.end; ++i, ++it) functions[it->first] = Value(it->second);
  Dict out{{"availableFunctions", Value(std::move(functions))}};
  // Present only when another page follows, so a client can ask for pages until it is absent.
  if (s.more) out["more"] = Value(1);
  return out;
}

Dict Responder::peer_stats(const Dict& args) const {
  const auto page = page_of(args);
  if (!page) return error_answer("page must be an Int");
  const Slice s = page_slice(*page, scenario_.page_size.peers, peers_.size());
  List records;
  for (std::size_t i = s.begin; i < s.end; ++i) {
    const Node& node = scenario_.nodes[peers_[i]];
    // The constructor puts only nodes with a peer link into peers_, so this dereference holds.
    const PeerLink& p = *node.peer;
    Dict r{{"addr", Value(node.address())},
           {"duplicates", Value(p.duplicates)},
           {"isIncoming", Value(0)},
           {"lladdr", Value(p.lladdr)},
           {"lostPackets", Value(p.lost_packets)},
           {"receivedOutOfRange", Value(p.received_out_of_range)},
           {"recvKbps", Value(p.recv_kbps)},
           {"sendKbps", Value(p.send_kbps)},
           {"state", Value(p.state)}};
    if (p.user) r["user"] = Value(*p.user);
    records.emplace_back(std::move(r));
  }
  // "total" counts the peers on all pages, not the records in this answer.
  Dict out{{"error", Value("none")},
           {"peers", Value(std::move(records))},
           {"total", Value(static_cast<std::int64_t>(peers_.size()))}};
  if (s.more) out["more"] = Value(1);
  return out;
}

Dict Responder::get_handles(const Dict& args) const {
  const auto page = page_of(args);
  if (!page) return error_answer("page must be an Int");
  const Slice s = page_slice(*page, scenario_.page_size.handles, sessions_.size());
  List list;
  for (std::size_t i = s.begin; i < s.end; ++i) {
    // sessions_ holds only nodes with a session, which the dereference relies on.
    list.emplace_back(scenario_.nodes[sessions_[i]].session->handle);
  }
  Dict out{{"error", Value("none")},
           {"handles", Value(std::move(list))},
           {"total", Value(static_cast<std::int64_t>(sessions_.size()))}};
  if (s.more) out["more"] = Value(1);
  return out;
}

namespace {

// The node must have a session. Handle lookups guarantee this through the index, while the lookup
// by address has to check it.
Dict session_record(const Node& node) {
  const Session& s = *node.session;
  return Dict{{"addr", Value(node.address())},
              {"duplicates", Value(s.duplicates)},
              {"error", Value("none")},
              {"handle", Value(s.handle)},
              {"ip6", Value(ip6_text(node.ip6))},
              {"lostPackets", Value(s.lost_packets)},
              {"metric", Value(s.metric)},
              {"receivedOutOfRange", Value(s.received_out_of_range)},
              {"sendHandle", Value(s.send_handle)},
              {"state", Value(s.state)}};
}

}  // namespace

Dict Responder::session_stats(const Dict& args) const {
  const Value* handle = get(args, "handle");
  if (handle == nullptr || handle->kind() != Kind::Int)
    return error_answer("handle must be an Int");
  // The range is checked before the cast to 32 bits; otherwise 4294967296 would turn into 0 and
  // could find an unrelated session.
  if (handle->integer() >= 0 && handle->integer() <= 0xFFFFFFFF) {
    const auto it = by_handle_.find(static_cast<std::uint32_t>(handle->integer()));
    if (it != by_handle_.end()) return session_record(scenario_.nodes[it->second]);
  }
  return error_answer("no such session");
}

Dict Responder::session_stats_by_ip(const Dict& args) const {
  const std::string* text = string_entry(args, "ip6");
  if (text == nullptr) return error_answer("ip6 must be a String");
  const auto ip6 = parse_ip6(*text);
  if (!ip6) return error_answer("invalid ip6 address");
  const auto it = by_ip6_.find(*ip6);
  // This index covers nodes without a session too, so a hit alone is not enough.
  if (it != by_ip6_.end() && scenario_.nodes[it->second].session) {
    return session_record(scenario_.nodes[it->second]);
  }
  return error_answer("no such session");
}

Dict Responder::supernode_status() const {
  Dict out{{"error", Value("none")}};
  // Without a supernode the entry is left out and "error" is still "none".
  if (scenario_.supernode) {
    out["activeSnode"] = Value(scenario_.nodes[*scenario_.supernode].address());
  }
  return out;
}

Dict Responder::node_info() const {
  const KeyBytes& key = *scenario_.self_key;
  return Dict{{"error", Value("none")},
              {"myAddr", Value(full_address(scenario_.self_version, 1, key))},
              {"myIp6", Value(ip6_text(ip6_of(key)))}};
}

// Answers two inner queries. "sq" with "gr" finds a node by the 16 bytes in "tar", and "pn" finds
// it by the key in "address". For "sq" the address only has to parse; it does not affect the
// result.
Dict Responder::query_node(const Dict& args) const {
  const std::string* address = string_entry(args, "address");
  const Value* inner_value = get(args, "args");
  if (address == nullptr) return error_answer("address must be a String");
  if (inner_value == nullptr || inner_value->kind() != Kind::Dict) {
    return error_answer("args must be a Dict");
  }
  const auto target_key = key_of_full_address(*address);
  if (!target_key) return error_answer("failed to parse address");
  const Dict& inner = inner_value->dict();
  const std::string* q = string_entry(inner, "q");
  if (q != nullptr && *q == "sq") {
    const std::string* sq = string_entry(inner, "sq");
    if (sq == nullptr || *sq != "gr") return error_answer("unsupported sq");
    const std::string* tar = string_entry(inner, "tar");
    // The length has to be checked before the copy below, which writes as many bytes as "tar"
    // holds.
    if (tar == nullptr || tar->size() != 16) return error_answer("tar must be 16 bytes");
    Ip6Bytes wanted{};
    std::copy(tar->begin(), tar->end(), wanted.begin());
    const auto it = by_ip6_.find(wanted);
    // A node is returned only if it is marked as known or is the supernode itself. Otherwise the
    // response is an empty Dict with "error" still "none", so not finding a node is not a failure.
    if (it != by_ip6_.end() &&
        (scenario_.nodes[it->second].known_to_snode || scenario_.supernode == it->second)) {
      const Node& node = scenario_.nodes[it->second];
      std::string n(node.key.begin(), node.key.end());
      // Appends the label after the key as 8 bytes, highest first: label 0x13 becomes seven zero
      // bytes and then 13.
      for (int shift = 56; shift >= 0; shift -= 8) {
        n.push_back(static_cast<char>((node.label >> shift) & 0xFF));
      }
      // Only the low 8 bits of the version fit in the second byte: version 20 gives the bytes 01
      // 14.
      std::string np{'\x01', static_cast<char>(node.version & 0xFF)};
      return Dict{{"error", Value("none")},
                  {"response", Value(Dict{{"n", Value(std::move(n))},
                                          {"np", Value(std::move(np))},
                                          {"recvTime", Value(now_ms())}})}};
    }
    return Dict{{"error", Value("none")}, {"response", Value(Dict{})}};
  }
  if (q != nullptr && *q == "pn") {
    // Found by key alone, so the rest of the given address may differ from the node's; the reply
    // carries the node's own address.
    const auto it = by_key_.find(*target_key);
    if (it == by_key_.end()) return error_answer(scenario_.unknown_router_ping_error);
    const Node* node = &scenario_.nodes[it->second];
    if (node->router_ping.error) return error_answer(*node->router_ping.error);
    // This is the "txid" inside the inner arguments, echoed in the response. It is separate from
    // the request's own, which render adds.
    const std::string* payload = string_entry(inner, "txid");
    return Dict{{"error", Value("none")},
                {"response", Value(Dict{{"address", Value(node->address())},
                                        {"lag", Value(node->router_ping.lag_ms)},
                                        {"txid", Value(payload ? *payload : std::string())}})}};
  }
  return error_answer("unsupported query");
}

Dict Responder::switch_ping(const Dict& args) const {
  const std::string* path = string_entry(args, "path");
  if (path == nullptr) return error_answer("path must be a String");
  const auto label = parse_label(*path);
  if (!label) return error_answer("invalid path");
  const auto it = by_label_.find(*label);
  const Node* node = it != by_label_.end() ? &scenario_.nodes[it->second] : nullptr;
  // An unknown label and an unreachable node look the same to the caller: "error" stays "none" and
  // "result" says "timeout".
  if (node == nullptr || !node->switch_reachable) {
    return Dict{{"error", Value("none")},
                {"ms", Value(scenario_.switch_timeout_ms)},
                {"path", Value(label_text(*label))},
                {"result", Value("timeout")}};
  }
  Dict out{{"error", Value("none")},
           {"ms", Value(node->switch_ping.ms)},
           {"path", Value(label_text(node->label))},
           {"result", Value("pong")}};
  // Echoed as received, whatever its kind.
  if (const Value* data = get(args, "data")) out["data"] = *data;
  if (flag(args, "keyPing")) {
    out["key"] = Value(key_text(node->key));
    out["version"] = Value(static_cast<std::int64_t>(node->version));
  }
  // A value set for the ping goes first, then the peer link's. With neither, the entry is left out
  // although it was asked for.
  if (flag(args, "lladdr")) {
    if (node->switch_ping.lladdr) {
      out["lladdr"] = Value(*node->switch_ping.lladdr);
    } else if (node->peer) {
      out["lladdr"] = Value(node->peer->lladdr);
    }
  }
  // Has no fallback, unlike lladdr above and snode below.
  if (flag(args, "rpath") && node->switch_ping.rpath)
    out["rpath"] = Value(*node->switch_ping.rpath);
  // Falls back to the scenario's supernode when the node has no value of its own.
  if (flag(args, "snode")) {
    if (node->switch_ping.snode) {
      out["snode"] = Value(*node->switch_ping.snode);
    } else if (scenario_.supernode) {
      out["snode"] = Value(scenario_.nodes[*scenario_.supernode].address());
    }
  }
  return out;
}

}  // namespace vvv::sim
