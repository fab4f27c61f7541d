/*
 * Drives the request handling in process: a JSON scenario becomes a Responder, encoded requests go
 * into handle(), and the resulting replies, delays, exit flag and log line are checked without a
 * socket. Tests that expect one dict as answer go through exchange(); those on faults, logging and
 * damaged input also call handle() directly, since they may get none, several or undecodable
 * replies. Cookies and call counts live inside the Responder, so within a test the order of calls
 * matters, and tests share nothing with each other. Expected values are tied to the nodes of
 * base_scenario(), by position as well as by name.
 */
#include "responder.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>
#include <sstream>

#include "bencode/codec.h"

namespace vvv::sim {
namespace {

using nlohmann::json;

constexpr const char* kKeyA = "m8ljvd0swkm9sn37ph97cu1bbfw6z9b737bt1qgxqg1pj8jv5jt0.k";
constexpr const char* kKeyB = "1cb3xthjwsswdd7fgnf6x4y4jxl8frfh1z17jgrygrwh3mkcmlk0.k";
constexpr const char* kKeyS = "fcfq2jv6z56s72y40y9dvk8d4y9cc8ft89vvkmgj20wh9mp0mh70.k";
constexpr const char* kKeyG = "68y6c55l4z2k4qsg7vuy7uc5mwh9qqm3tu03vnlp8w92qtsgqgz0.k";
// Belongs to no node of the scenario, so lookups by this key or by the address derived from it
// must miss. It still has to be a valid key text, because the route test parses it.
constexpr const char* kKeyUnknown = "lhbul7fjz9xg7r16tb423n948qxprjmy4und7pjs331g1zusdzb0.k";

// Nodes a, b and s have a peer link and a session; g has neither and is only known to the
// supernode, which separates session lookups from route queries. At a page size of 2, three peers
// and three handles give one full page and one page of a single entry. Tests take nodes by index
// (0 is a, 3 is g), so reordering them breaks expectations, and another peer or session changes
// the paging.
json base_scenario() {
  return json::parse(R"({
    "password": "pw",
    "page_size": {"functions": 3, "peers": 2, "handles": 2},
    "supernode": "s",
    "nodes": [
      {"name": "a", "key": ")" +
                     std::string(kKeyA) + R"(", "version": 21,
       "path": "0000.0000.0000.0013", "peer": {"lladdr": "udp 192.0.2.1:1"},
       "session": {"handle": 7, "sendHandle": 70, "metric": 4294967295},
       "router_ping": {"lag": 12}},
      {"name": "b", "key": ")" +
                     std::string(kKeyB) + R"(", "version": 20,
       "path": "0000.0000.0000.0015", "peer": {"lladdr": "udp 192.0.2.2:2", "user": "zoë"},
       "session": {"handle": 8}},
      {"name": "s", "key": ")" +
                     std::string(kKeyS) + R"(", "version": 22,
       "path": "0000.0000.0000.0017", "peer": {"lladdr": "udp 192.0.2.3:3"},
       "session": {"handle": 9}},
      {"name": "g", "key": ")" +
                     std::string(kKeyG) + R"(", "version": 22,
       "path": "0000.0000.0260.0027", "known_to_snode": true}
    ],
    "functions": {"Core_pid": {"answer": {"pid": 4242},
                               "args": {"x": {"type": "Int", "required": 1}}}}
  })");
}

// The args dict is sent even when empty, and the txid goes out as a string although it looks like
// a number; the inttxid fault is tested against that difference.
Dict request(std::string_view q, Dict args = {}, std::string_view txid = "1") {
  return Dict{{"args", Value(std::move(args))}, {"q", Value(q)}, {"txid", Value(txid)}};
}

// Returns the digest as hex text rather than raw bytes, because the authentication scheme puts
// this text back into the request and hashes it again.
std::string sha256_hex(std::string_view bytes) {
  unsigned char d[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return hex_encode(std::string_view(reinterpret_cast<const char*>(d), sizeof d));
}

class SimResponder : public ::testing::Test {
 protected:
  // sodium_init() returns 1 when the library is already initialised, which is the case from the
  // second test on when they share a process, so only a negative result is a failure.
  void SetUp() override { ASSERT_GE(sodium_init(), 0); }

  static Responder make(json scenario_json = base_scenario(),
                        const std::vector<std::string>& faults = {}) {
    auto scenario = parse_scenario(scenario_json);
    if (!scenario) ADD_FAILURE() << scenario.error().message();
    for (const auto& f : faults) {
      // The pair "={" marks a patch, anything else is a fault mode: Core_pid={"pid": null} goes to
      // parse_patch_option, Core_pid=late:250 to parse_fault_option. The rules are added behind
      // those the scenario itself holds.
      auto rule = f.find("={") != std::string::npos ? parse_patch_option(f) : parse_fault_option(f);
      if (!rule) ADD_FAILURE() << rule.error().message();
      scenario->faults.push_back(std::move(*rule));
    }
    return Responder(std::move(*scenario));
  }

  // Without a password plain requests reach every function, so tests that are not about
  // authentication can leave out the cookie round trip.
  static json no_password() {
    json j = base_scenario();
    j.erase("password");
    return j;
  }

  // Sends one request and returns its single answer.
  static Dict exchange(Responder& r, const Dict& req) {
    Reaction reaction = r.handle(encode_to_bytes(Value(req)));
    EXPECT_EQ(reaction.replies.size(), 1U);
    // EXPECT does not leave the function, so an empty dict stands in for a missing or non-dict
    // answer and the index below stays in range.
    if (reaction.replies.empty()) return {};
    auto answer = decode_bytes(reaction.replies[0].bytes);
    EXPECT_TRUE(answer.ok() && answer->kind() == Kind::Dict);
    return answer.ok() && answer->kind() == Kind::Dict ? answer->dict() : Dict{};
  }

  // An authenticated call made as the client makes it; `tamper` may change
  // the final request before it is sent.
  static Dict auth_call(Responder& r, std::string_view password, std::string_view fn,
                        Dict args = {}, const std::function<void(Dict&)>& tamper = {}) {
    // The cookie must come from the same Responder that gets the call, since it accepts only
    // cookies it has issued itself. This makes each authenticated call two requests, and the
    // cookie request counts as a call of its own.
    const Dict cookie_answer = exchange(r, request("cookie", {}, "10"));
    const Value* cookie = get(cookie_answer, "cookie");
    EXPECT_TRUE(cookie != nullptr && cookie->kind() == Kind::String);
    if (cookie == nullptr || cookie->kind() != Kind::String) return {};
    // The hash field is filled twice. It first holds sha256(password + cookie), then the hash of
    // the whole encoded dict including that first value. The verifier rebuilds the same
    // intermediate dict, so every field must be in place before the second step.
    Dict req{
        {"aq", Value(fn)},    {"args", Value(std::move(args))},
        {"cookie", *cookie},  {"hash", Value(sha256_hex(std::string(password) + cookie->bytes()))},
        {"q", Value("auth")}, {"txid", Value("11")}};
    req["hash"] = Value(sha256_hex(encode_to_bytes(Value(req))));
    // Runs after hashing, so a change to a covered field invalidates the hash unless the callback
    // computes it again.
    if (tamper) tamper(req);
    return exchange(r, req);
  }

  // A missing key and a value that is not a string both give "<absent>", so a comparison fails
  // with readable output instead of following a null pointer.
  static std::string text(const Dict& d, std::string_view key) {
    const Value* v = get(d, key);
    return v != nullptr && v->kind() == Kind::String ? v->bytes() : "<absent>";
  }
};

TEST_F(SimResponder, AuthenticatedCallsAreVerifiedLikeTheDaemon) {
  struct Case {
    const char* what;
    const char* password;
    std::function<void(Dict&)> tamper;
    bool accepted;
  };
  const Case cases[] = {
      {"correct password", "pw", {}, true},
      {"wrong password", "px", {}, false},
      {"cookie never issued", "pw",
       [](Dict& req) {
         // Both hash steps are redone with the right password for the made-up cookie. The hash is
         // therefore consistent, and the call can be refused only because the cookie was not
         // issued.
         req["cookie"] = Value("1");
         req["hash"] = Value(sha256_hex("pw1"));
         req["hash"] = Value(sha256_hex(encode_to_bytes(Value(req))));
       },
       false},
      {"args changed after hashing", "pw",
       [](Dict& req) {
         // The hash was made over empty args, so the dict the verifier encodes no longer has the
         // same digest.
         req["args"] = Value(Dict{{"x", 1}});
       },
       false},
      {"hash in upper case", "pw",
       [](Dict& req) {
         // The digest is the same and only its spelling differs; the comparison is on the exact
         // text, so upper case is refused.
         std::string h = req["hash"].bytes();
         for (char& c : h) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         req["hash"] = Value(h);
       },
       false},
      {"hash missing", "pw", [](Dict& req) { req.erase("hash"); }, false},
  };
  for (const auto& c : cases) {
    // A fresh Responder for each case keeps cookies issued in one case from counting in the next.
    Responder r = make();
    const Dict answer = auth_call(r, c.password, "Core_pid", {}, c.tamper);
    // Refusals must echo the txid as well, or a client could not match them to its request.
    EXPECT_EQ(text(answer, "txid"), "11") << c.what;
    if (c.accepted) {
      // Comparing the whole dict also shows that nothing from the authentication, such as the
      // cookie or hash, leaks into the answer.
      EXPECT_EQ(answer, (Dict{{"pid", Value(4242)}, {"txid", Value("11")}})) << c.what;
    } else {
      EXPECT_EQ(text(answer, "error"), "Auth failed.") << c.what;
    }
  }
}

TEST_F(SimResponder, WithAPasswordOnlyPingAndCookieGoUnauthenticated) {
  Responder r = make();
  EXPECT_EQ(exchange(r, request("ping", {}, "5")),
            (Dict{{"q", Value("pong")}, {"txid", Value("5")}}));
  // The cookie has to be available without authentication, because an authenticated request cannot
  // be built before one is at hand.
  EXPECT_NE(text(exchange(r, request("cookie")), "cookie"), "<absent>");
  // Covers a function defined by the scenario, the catalogue and a built-in list, so the rule does
  // not depend on where a function comes from.
  for (const char* fn : {"Core_pid", "Admin_availableFunctions", "AuthorizedPasswords_list"}) {
    EXPECT_EQ(text(exchange(r, request(fn)), "error"), "Auth failed.") << fn;
  }
  // The same plain request succeeds once the password is gone, so the refusals above are due to
  // the password alone.
  Responder open = make(no_password());
  EXPECT_EQ(get(exchange(open, request("Core_pid")), "pid")->integer(), 4242);
}

TEST_F(SimResponder, ListsArePagedWithMoreOnAllButTheLastPage) {
  Responder r = make(no_password());
  const auto page = [&](std::string_view fn, std::int64_t n) {
    return exchange(r, request(fn, Dict{{"page", Value(n)}}));
  };
  // Three peers at two per page: page 0 holds two and carries "more", page 1 holds the last one
  // and does not.
  const Dict p0 = page("InterfaceController_peerStats", 0);
  const Dict p1 = page("InterfaceController_peerStats", 1);
  ASSERT_EQ(get(p0, "peers")->list().size(), 2U);
  EXPECT_TRUE(has(p0, "more"));
  ASSERT_EQ(get(p1, "peers")->list().size(), 1U);
  EXPECT_FALSE(has(p1, "more"));
  // Entries follow the order of the scenario's nodes, so the second one is b. Its user name also
  // checks that text outside ASCII survives the encoding.
  const Dict& peer_b = get(p0, "peers")->list()[1].dict();
  EXPECT_EQ(text(peer_b, "user"), "zoë");
  EXPECT_EQ(text(peer_b, "addr"), "v20.0000.0000.0000.0015." + std::string(kKeyB));
  // Page 2 is the first one past the end, 1000 is far beyond it and -1 lies before the start. Each
  // gives an empty list, not an error.
  for (std::int64_t beyond : {2, 1000, -1}) {
    EXPECT_TRUE(get(page("InterfaceController_peerStats", beyond), "peers")->list().empty());
  }

  EXPECT_EQ(*get(page("SessionManager_getHandles", 0), "handles"), Value(List{Value(7), Value(8)}));
  const Dict h1 = page("SessionManager_getHandles", 1);
  EXPECT_EQ(*get(h1, "handles"), Value(List{Value(9)}));
  EXPECT_FALSE(has(h1, "more"));

  // The catalogue comes in pages of three until an empty one.
  std::vector<std::string> names;
  // Ends on the first empty page instead of a missing "more". Eleven names at three per page fill
  // pages 0 to 3 with 3, 3, 3 and 2, and page 4 stops the loop.
  for (std::int64_t p = 0;; ++p) {
    const Dict answer = page("Admin_availableFunctions", p);
    const Dict& fns = get(answer, "availableFunctions")->dict();
    if (fns.empty()) break;
    EXPECT_LE(fns.size(), 3U);
    for (const auto& [name, _] : fns) names.push_back(name);
  }
  // The names come in sorted order, with Core_pid from the scenario merged among the built-in
  // functions. "ping" and "cookie" are answered but not listed.
  const std::vector<std::string> expected = {"Admin_availableFunctions",
                                             "AuthorizedPasswords_list",
                                             "Core_nodeInfo",
                                             "Core_pid",
                                             "InterfaceController_peerStats",
                                             "SessionManager_getHandles",
                                             "SessionManager_sessionStats",
                                             "SessionManager_sessionStatsByIP",
                                             "SubnodePathfinder_queryNode",
                                             "SupernodeHunter_status",
                                             "SwitchPinger_ping"};
  EXPECT_EQ(names, expected);
}

TEST_F(SimResponder, AnswersRouteQueriesFromSessionsAndSupernode) {
  Responder r = make(no_password());
  const Node& a = r.scenario().nodes[0];
  const Node& g = r.scenario().nodes[3];

  const Dict by_ip = exchange(
      r, request("SessionManager_sessionStatsByIP", Dict{{"ip6", Value(ip6_text(a.ip6))}}));
  EXPECT_EQ(text(by_ip, "addr"), a.address());
  // This is the greatest unsigned 32-bit value; it must come back unchanged and not as -1.
  EXPECT_EQ(get(by_ip, "metric")->integer(), 4294967295);
  // Node g exists but has no session, so being in the scenario is not enough for this lookup.
  EXPECT_EQ(text(exchange(r, request("SessionManager_sessionStatsByIP",
                                     Dict{{"ip6", Value(ip6_text(g.ip6))}})),
                 "error"),
            "no such session");
  EXPECT_EQ(
      text(exchange(r, request("SessionManager_sessionStats", Dict{{"handle", 99}})), "error"),
      "no such session");

  const std::string snode = text(exchange(r, request("SupernodeHunter_status")), "activeSnode");
  EXPECT_EQ(snode, "v22.0000.0000.0000.0017." + std::string(kKeyS));
  // Two dicts are nested: the outer one names the node to ask, the inner one is the message for
  // that node. The target is given as raw address bytes, not as text.
  const auto query = [&](const Ip6Bytes& target) {
    Dict inner{{"q", Value("sq")},
               {"sq", Value("gr")},
               {"src", Value(std::string(16, '\0'))},
               {"tar", Value(std::string(target.begin(), target.end()))}};
    return exchange(r, request("SubnodePathfinder_queryNode",
                               Dict{{"address", Value(snode)}, {"args", Value(inner)}}));
  };
  const Dict found = get(query(g.ip6), "response")->dict();
  EXPECT_TRUE(has(found, "recvTime"));
  // "n" is the raw key followed by the label as 8 bytes, highest first: path 0000.0000.0260.0027
  // ends in 02 60 00 27. The explicit length is needed because the literal begins with a zero
  // byte, where a C string would end.
  EXPECT_EQ(text(found, "n"), std::string(g.key.begin(), g.key.end()) +
                                  std::string("\x00\x00\x00\x00\x02\x60\x00\x27", 8));
  // The last byte, 0x16, is 22, the version of node g.
  EXPECT_EQ(text(found, "np"), std::string("\x01\x16", 2));
  // A target that is not found still gets a response dict; the missing "recvTime" is what marks
  // the miss.
  EXPECT_FALSE(
      has(get(query(ip6_of(*parse_key_text(kKeyUnknown))), "response")->dict(), "recvTime"));
}

TEST_F(SimResponder, AnswersRouterAndSwitchPings) {
  Responder r = make(no_password());
  const Node& a = r.scenario().nodes[0];
  const auto router_ping = [&](const std::string& address, Dict inner) {
    return exchange(r, request("SubnodePathfinder_queryNode",
                               Dict{{"address", Value(address)}, {"args", Value(inner)}}));
  };
  // The inner txid is separate from the one of the outer request: it may hold arbitrary bytes and
  // comes back inside "response".
  const Dict pong = router_ping(a.address(), Dict{{"q", Value("pn")}, {"txid", Value("\x01\x02")}});
  EXPECT_EQ(text(pong, "error"), "none");
  EXPECT_EQ(
      get(pong, "response")->dict(),
      (Dict{{"address", Value(a.address())}, {"lag", Value(12)}, {"txid", Value("\x01\x02")}}));
  // No node has this key. The caller still gets a normal answer, with the failure named in its
  // "error" field.
  EXPECT_EQ(text(router_ping("v21.0000.0000.0000.0099." + std::string(kKeyUnknown),
                             Dict{{"q", Value("pn")}}),
                 "error"),
            "Timeout");

  // The flag "keyPing" adds the key to the pong, and the data sent comes back unchanged.
  const Dict key_ping =
      exchange(r, request("SwitchPinger_ping", Dict{{"data", Value("abc")},
                                                    {"keyPing", Value(1)},
                                                    {"path", Value("0000.0000.0000.0013")}}));
  EXPECT_EQ(text(key_ping, "result"), "pong");
  EXPECT_EQ(text(key_ping, "data"), "abc");
  EXPECT_EQ(text(key_ping, "key"), kKeyA);
  EXPECT_EQ(get(key_ping, "version")->integer(), 21);
  const Dict lladdr =
      exchange(r, request("SwitchPinger_ping",
                          Dict{{"lladdr", Value(1)}, {"path", Value("0000.0000.0000.0015")}}));
  EXPECT_EQ(text(lladdr, "lladdr"), "udp 192.0.2.2:2");
  // Each flag adds its own field only: asking for the lladdr does not bring the key along.
  EXPECT_FALSE(has(lladdr, "key"));
  // No node has this path. The result says "timeout" and "ms" is present all the same.
  const Dict lost =
      exchange(r, request("SwitchPinger_ping", Dict{{"path", Value("0000.0000.0000.0777")}}));
  EXPECT_EQ(text(lost, "result"), "timeout");
  EXPECT_TRUE(has(lost, "ms"));
}

TEST_F(SimResponder, FaultModesShapeTheReply) {
  // One encoded request serves all cases. Its txid "41" makes the changes to it easy to tell
  // apart: the integer 41 for inttxid, the string "42" for wrongtxid.
  const std::string req = encode_to_bytes(Value(request("Core_pid", {}, "41")));
  const auto decoded = [](const Outgoing& o) { return decode_bytes(o.bytes); };
  struct Case {
    const char* fault;
    std::function<void(const Reaction&)> check;
  };
  const Case cases[] = {
      {"Core_pid=silent", [](const Reaction& x) { EXPECT_TRUE(x.replies.empty()); }},
      {"Core_pid=exit",
       [](const Reaction& x) {
         EXPECT_TRUE(x.exit);
         EXPECT_TRUE(x.replies.empty());
       }},
      {"Core_pid=late:250",
       [&](const Reaction& x) {
         ASSERT_EQ(x.replies.size(), 1U);
         // The delay is only reported in the reaction and sending late is left to the caller, so
         // the test does not have to wait.
         EXPECT_EQ(x.replies[0].delay_ms, 250);
         EXPECT_TRUE(decoded(x.replies[0]).ok());
       }},
      {"Core_pid=twice",
       [](const Reaction& x) {
         ASSERT_EQ(x.replies.size(), 2U);
         EXPECT_EQ(x.replies[0].bytes, x.replies[1].bytes);
       }},
      {"Core_pid=garbage",
       [&](const Reaction& x) {
         ASSERT_EQ(x.replies.size(), 1U);
         EXPECT_FALSE(decoded(x.replies[0]).ok());
       }},
      {"Core_pid=garbage:6869",
       [](const Reaction& x) {
         ASSERT_EQ(x.replies.size(), 1U);
         // The mode's argument is hex: 68 and 69 are the letters h and i.
         EXPECT_EQ(x.replies[0].bytes, "hi");
       }},
      {"Core_pid=nondict",
       [&](const Reaction& x) {
         ASSERT_EQ(x.replies.size(), 1U);
         EXPECT_EQ(decoded(x.replies[0])->kind(), Kind::List);
       }},
      {"Core_pid=notxid",
       [&](const Reaction& x) {
         // The comparison covers the whole dict, so it shows both that the txid is gone and that
         // the rest is untouched.
         EXPECT_EQ(decoded(x.replies[0])->dict(), (Dict{{"pid", Value(4242)}}));
       }},
      {"Core_pid=inttxid",
       [&](const Reaction& x) {
         EXPECT_EQ(*get(decoded(x.replies[0])->dict(), "txid"), Value(41));
       }},
      {"Core_pid=wrongtxid",
       [&](const Reaction& x) {
         EXPECT_EQ(*get(decoded(x.replies[0])->dict(), "txid"), Value("42"));
       }},
      {"Core_pid=error:no such session",
       [&](const Reaction& x) {
         // An error replaces the answer instead of being added to it: "pid" is gone and only the
         // txid is kept.
         EXPECT_EQ(decoded(x.replies[0])->dict(),
                   (Dict{{"error", Value("no such session")}, {"txid", Value("41")}}));
       }},
      {"Core_pid=huge",
       [&](const Reaction& x) {
         ASSERT_EQ(x.replies.size(), 1U);
         // The answer is padded to exactly the limit, one byte more would not fit an IPv4
         // datagram, and it must still decode with its real fields intact.
         EXPECT_EQ(x.replies[0].bytes.size(), kMaxDatagramIp4);
         auto v = decoded(x.replies[0]);
         ASSERT_TRUE(v.ok());
         EXPECT_EQ(*get(v->dict(), "pid"), Value(4242));
         EXPECT_EQ(*get(v->dict(), "txid"), Value("41"));
       }},
      {R"(Core_pid={"pid": null, "ppid": {"hex": "ff"}})",
       [&](const Reaction& x) {
         // In a patch null removes a key, and an object with "hex" stands for raw bytes, here the
         // single byte 0xff. The txid is left alone.
         EXPECT_EQ(decoded(x.replies[0])->dict(),
                   (Dict{{"ppid", Value("\xff")}, {"txid", Value("41")}}));
       }},
      {"Core_nodeInfo=silent",  // another function's rule leaves this one alone
       [&](const Reaction& x) {
         ASSERT_EQ(x.replies.size(), 1U);
         EXPECT_EQ(x.replies[0].delay_ms, 0);
         EXPECT_EQ(*get(decoded(x.replies[0])->dict(), "pid"), Value(4242));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    // A new Responder for each case keeps rules and call counts from carrying over.
    Responder r = make(no_password(), {c.fault});
    c.check(r.handle(req));
  }

  // Every mode the help lists is one a rule accepts, with its placeholder filled in.
  std::istringstream listed(kFaultModes);
  int modes = 0;
  for (std::string line; std::getline(listed, line); ++modes) {
    // A help line starts with two characters of indent, and the mode runs to the next space.
    // "late:MS" is cut out this way and then becomes "late:250".
    std::string mode = line.substr(2, line.find(' ', 2) - 2);
    if (mode.ends_with(":MS")) mode.replace(mode.size() - 2, 2, "250");
    if (mode.ends_with(":TEXT")) mode.replace(mode.size() - 4, 4, "busy");
    EXPECT_TRUE(parse_fault_mode(mode).ok()) << mode;
  }
  // The fixed count also catches an empty help text, for which the loop above would pass without
  // testing anything.
  EXPECT_EQ(modes, 11);
}

TEST_F(SimResponder, FaultRulesCanTargetArgumentsAndCallNumbers) {
  json scenario = no_password();
  scenario["faults"] = json::parse(R"({
    "InterfaceController_peerStats": {"when": {"page": 1}, "patch": {"peers": null}},
    "ping": [{"nth": 2, "mode": "silent"}, {"nth": [3], "mode": ["late:20", "twice"]}]
  })");
  Responder r = make(scenario);
  const auto peers = [&](std::int64_t page) {
    return exchange(r, request("InterfaceController_peerStats", Dict{{"page", Value(page)}}));
  };
  // Both calls go to the same function with the rule in place; only the argument "page" decides
  // whether it applies.
  EXPECT_TRUE(has(peers(0), "peers"));
  EXPECT_FALSE(has(peers(1), "peers"));

  // The same datagram is sent four times and only the call count changes: the first is answered
  // normally, the second is dropped, the third is late and doubled, the fourth is normal again.
  const std::string ping = encode_to_bytes(Value(request("ping")));
  EXPECT_EQ(r.handle(ping).replies.size(), 1U);
  EXPECT_EQ(r.handle(ping).replies.size(), 0U);
  const Reaction third = r.handle(ping);
  ASSERT_EQ(third.replies.size(), 2U);
  // Modes in a list combine, so the second copy carries the delay too.
  EXPECT_EQ(third.replies[1].delay_ms, 20);
  EXPECT_EQ(r.handle(ping).replies.size(), 1U);
}

TEST_F(SimResponder, LogsEachRequestAsOneJsonLine) {
  Responder r = make();
  const Reaction plain = r.handle(encode_to_bytes(Value(request("ping", {}, "77"))));
  // Comparing parsed JSON makes the test independent of key order and spacing.
  EXPECT_EQ(json::parse(plain.log_line),
            json::parse(R"({"q": "ping", "args": {}, "auth": false, "txid": "77"})"));
  // The hash is made up, yet the request is logged, so logging does not depend on verification.
  // The log names the inner function from "aq", shows bytes that are not text as hex, and leaves
  // out cookie and hash.
  const Reaction authed = r.handle(encode_to_bytes(Value(Dict{
      {"aq", Value("SessionManager_sessionStatsByIP")},
      {"args", Value(Dict{{"ip6", Value("fc00::1")}, {"raw", Value(std::string("\xfc\x00", 2))}})},
      {"cookie", Value("3")},
      {"hash", Value("0")},
      {"q", Value("auth")},
      {"txid", Value("12")}})));
  EXPECT_EQ(json::parse(authed.log_line), json::parse(R"({"q": "SessionManager_sessionStatsByIP",
      "args": {"ip6": "fc00::1", "raw": {"hex": "fc00"}}, "auth": true, "txid": "12"})"));
  // This decodes well, but to a list. It is logged with a null function name and gets no reply.
  const Reaction bad = r.handle("l4:spame");
  EXPECT_EQ(json::parse(bad.log_line)["q"], nullptr);
  EXPECT_TRUE(bad.replies.empty());
}

TEST_F(SimResponder, SurvivesArbitraryDatagrams) {
  Responder r = make();
  // Well formed but with a hash that cannot match, so undamaged it would be refused. The nested
  // dicts put length prefixes and end marks at several depths for the edits to hit.
  const std::string valid = encode_to_bytes(Value(
      Dict{{"aq", Value("SubnodePathfinder_queryNode")},
           {"args", Value(Dict{{"address", Value("v1.0000.0000.0000.0013." + std::string(kKeyA))},
                               {"args", Value(Dict{{"q", Value("sq")}, {"tar", Value("x")}})}})},
           {"cookie", Value("1")},
           {"hash", Value("00")},
           {"q", Value("auth")},
           {"txid", Value("1")}}));
  // The fixed seed gives the same 3000 datagrams on each run, so a failure can be repeated.
  std::mt19937_64 rng(11);
  for (int i = 0; i < 3000; ++i) {
    std::string d = valid;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = rng() % d.size();
      switch (rng() % 3) {
        case 0:
          d[at] = static_cast<char>(rng());
          break;
        case 1:
          d.erase(at, 1 + rng() % 8);
          break;
        default:
          // Inserts characters that bencode itself uses, which shift lengths and nesting more
          // often than random bytes would.
          d.insert(at, 1, "deil0123:x"[rng() % 10]);
          break;
      }
      // An erase can remove everything, and the next edit takes a remainder by the size, which
      // must not be zero.
      if (d.empty()) d = "d";
    }
    Reaction x = r.handle(d);
    EXPECT_FALSE(x.log_line.empty());
    // Having no reply is fine here, but a reply that is sent must be valid bencode.
    for (const auto& reply : x.replies) EXPECT_TRUE(decode_bytes(reply.bytes).ok());
  }
}

}  // namespace
}  // namespace vvv::sim
