/*
 * Checks that the loader turns good documents into a Scenario and refuses bad ones with a message
 * that points at the entry, and that generation extends a loaded network without collisions. Each
 * test gets its Scenario from the sample file or from JSON built in place; the generation tests
 * then let generate_nodes change it and inspect the combined node list.
 */
#include "scenario.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <set>

namespace vvv::sim {
namespace {

using nlohmann::json;

constexpr const char* kKeyA = "m8ljvd0swkm9sn37ph97cu1bbfw6z9b737bt1qgxqg1pj8jv5jt0.k";
constexpr const char* kKeyB = "1cb3xthjwsswdd7fgnf6x4y4jxl8frfh1z17jgrygrwh3mkcmlk0.k";

json one_session_scenario() {
  json node = {{"key", kKeyA}, {"path", "0000.0000.0000.0100"}, {"session", {{"handle", 1}}}};
  return json{{"nodes", json::array({node})}};
}

class SimScenario : public ::testing::Test {
 protected:
  // sodium_init returns 0 the first time and 1 when the library is already set up, so the repeat
  // before each test must pass too; only a negative result is a failure.
  void SetUp() override { ASSERT_GE(sodium_init(), 0); }
};

TEST_F(SimScenario, SampleDescribesASmallRealNetwork) {
  auto s = load_scenario_file(std::string(SIM_SCENARIO_DIR) + "/sample.json");
  ASSERT_TRUE(s.ok()) << s.error().message() << (s.error().causes().empty() ? "" : " / ")
                      << (s.error().causes().empty() ? "" : s.error().causes()[0]);
  EXPECT_EQ(s->password, "sim-secret");
  std::size_t peers = 0;
  std::size_t sessions = 0;
  std::size_t snode_only = 0;
  for (const auto& node : s->nodes) {
    // Node addresses are derived from the key, and usable ones lie in fc00::/8, so the first byte
    // tells whether a key is plausible.
    EXPECT_EQ(node.ip6[0], 0xFC) << node.name << " has a key that no real node could have";
    peers += node.peer.has_value();
    sessions += node.session.has_value();
    snode_only += node.known_to_snode && !node.session && !node.peer;
  }
  EXPECT_EQ(peers, 4U);
  EXPECT_EQ(sessions, 5U);
  EXPECT_GE(snode_only, 1U);
  // Must hold before the next line, which dereferences the optional and uses it as an index into
  // nodes.
  ASSERT_TRUE(s->supernode.has_value());
  EXPECT_EQ(s->nodes[*s->supernode].name, "carol");
  EXPECT_EQ(s->page_size.peers, 2);
  EXPECT_EQ(s->page_size.handles, 2);
}

TEST_F(SimScenario, RefusesMalformedScenariosNamingTheEntry) {
  struct Case {
    const char* what;
    json scenario;
    const char* message_part;
  };
  const json node_a = {{"name", "a"}, {"key", kKeyA}, {"path", "0000.0000.0000.0013"}};
  json node_b = {{"name", "b"}, {"key", kKeyB}, {"path", "0000.0000.0000.0015"}};
  // Each variant breaks one thing. This one keeps b's key and takes a's path, while same_key below
  // keeps a's key under a new name and path, so only the intended check can refuse it.
  json same_path = node_b;
  same_path["path"] = "0000.0000.0000.0013";
  json bad_key = node_b;
  bad_key["key"] = "not-a-key.k";
  json typo = node_b;
  typo["sesion"] = json::object();
  json same_key = node_a;
  same_key["name"] = "c";
  same_key["path"] = "0000.0000.0000.0021";
  json bad_metric = node_b;
  bad_metric["session"] = {{"handle", 1}, {"metric", "high"}};
  const Case cases[] = {
      {"unknown top-level key", {{"pasword", "x"}}, "unknown key \"pasword\""},
      {"typo in a node",
       {{"nodes", json::array({node_a, typo})}},
       "node b: unknown key \"sesion\""},
      {"bad key text", {{"nodes", json::array({bad_key})}}, "not a key text"},
      {"shared path", {{"nodes", json::array({node_a, same_path})}}, "is used by another node"},
      {"shared key", {{"nodes", json::array({node_a, same_key})}}, "key is used by another"},
      {"wrong kind", {{"nodes", json::array({bad_metric})}}, "\"metric\" must be an integer"},
      {"supernode unknown",
       {{"nodes", json::array({node_a})}, {"supernode", "z"}},
       "names no node"},
      {"bad fault", {{"faults", {{"Core_pid", "sometimes"}}}}, "fault rule for Core_pid"},
      {"page size zero", {{"page_size", {{"peers", 0}}}}, "\"peers\" must be between"},
  };
  for (const auto& c : cases) {
    auto s = parse_scenario(c.scenario);
    ASSERT_FALSE(s.ok()) << c.what;
    // Matches a fragment, so the rest of the wording may change as long as the entry or the reason
    // is still named.
    EXPECT_NE(s.error().message().find(c.message_part), std::string::npos)
        << c.what << ": " << s.error().message();
  }
}

TEST_F(SimScenario, GeneratedNodesAreDistinctAndAvoidExistingOnes) {
  auto s = parse_scenario(one_session_scenario());
  ASSERT_TRUE(s.ok());
  // max(30, 50) = 50 new nodes join the one loaded, giving 51. All 50 get a session and the loaded
  // node has one, hence 51 handles; the sets drop duplicates, so a collision would lower a count.
  generate_nodes(*s, 30, 50, 3);
  ASSERT_EQ(s->nodes.size(), 51U);
  std::set<KeyBytes> keys;
  std::set<std::uint64_t> labels;
  std::set<std::uint32_t> handles;
  std::size_t peers = 0;
  for (const auto& node : s->nodes) {
    keys.insert(node.key);
    labels.insert(node.label);
    if (node.session) handles.insert(node.session->handle);
    peers += node.peer.has_value();
    EXPECT_EQ(node.ip6[0], 0xFC);
  }
  EXPECT_EQ(keys.size(), 51U);
  EXPECT_EQ(labels.size(), 51U);
  EXPECT_EQ(handles.size(), 51U);
  EXPECT_EQ(peers, 30U);

  // The same seed gives the same network.
  auto again = parse_scenario(one_session_scenario());
  ASSERT_TRUE(again.ok());
  generate_nodes(*again, 30, 50, 3);
  EXPECT_EQ(again->nodes.back().key, s->nodes.back().key);
}

TEST_F(SimScenario, GeneratedHandlesWrapRoundPastTheExistingOnes) {
  const json a = {{"key", kKeyA}, {"path", "0000.0000.0000.0013"}, {"session", {{"handle", 3}}}};
  const json b = {
      {"key", kKeyB}, {"path", "0000.0000.0000.0015"}, {"session", {{"handle", 4294967294U}}}};
  auto s = parse_scenario(json{{"nodes", json::array({a, b})}});
  ASSERT_TRUE(s.ok());
  generate_nodes(*s, 0, 6, 1);
  std::vector<std::uint32_t> handles;
  for (const auto& node : s->nodes) handles.push_back(node.session->handle);
  // The greatest existing handle is 4294967294, so the six new ones run 4294967295, then 0, 1, 2
  // after wrapping, skip 3 because the first node holds it, and end with 4 and 5.
  EXPECT_EQ(handles, (std::vector<std::uint32_t>{3, 4294967294U, 4294967295U, 0, 1, 2, 4, 5}));
}

}  // namespace
}  // namespace vvv::sim
