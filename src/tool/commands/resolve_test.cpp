/*
 * Checks the reading of IPv6 text, of session errors and of the daemon's replies, and the
 * arguments of the supernode query, with hand-built dictionaries in place of a daemon. Most tests
 * are case tables in which an empty error means that the reply must give the expected route.
 * Replies with several defects or missing entries pin down the order of the checks, so moving a
 * check in a reader can fail a case even if the same replies are still refused. Keys and their
 * addresses come from the shared test vectors, which keeps key and destination consistent.
 */
#include "tool/commands/resolve.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "keys/public_key.h"
#include "keys/test_vectors.h"

namespace vvv {
namespace {

using test_vectors::kKeys;
using test_vectors::kPairs;

// kKeys[0] and kPairs[0] are two keys with addresses in fc00::/8.
PublicKey key_of(std::string_view text) { return *parse_public_key(text); }
// Like key_of, dereferences without a check, so it is meant for text known to parse.
Ip6Raw ip_of(std::string_view text) { return *parse_ip6_raw(text); }

// The 32 raw bytes of a key, as they stand at the front of "n"; the explicit length keeps zero
// bytes inside the key.
std::string key_bytes(std::string_view text) {
  const PublicKey key = key_of(text);
  return std::string(reinterpret_cast<const char*>(key.bytes.data()), key.bytes.size());
}

// Builds "n" as key followed by label. The label is free text of any length, which lets a case
// make it too short.
std::string n_of(std::string_view key_text, std::string label_bytes) {
  return key_bytes(key_text) + label_bytes;
}

// The label 0000.0000.0260.0027 as 8 big-endian bytes.
const std::string kLabelBytes("\x00\x00\x00\x00\x02\x60\x00\x27", 8);
// The same label as a number, for comparison with what the readers return.
constexpr std::uint64_t kLabel = 0x02600027;

TEST(Resolve, ParseIp6Text) {
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"fc10:f83f:fed2:e22f:3c77:a654:0d54:2373", true},
      {"fc00::1", true},
      {"::", true},
      {"FC00::ABCD", true},
      {"", false},
      {"fc00::1 ", false},
      {"0000.0000.0000.0013", false},
      {"127.0.0.1", false},
      {"fc00:::1", false},
      {std::string("fc00::1\0junk", 12), false},
  };
  // The text is printed on failure because the cases carry no names.
  for (const auto& c : cases) EXPECT_EQ(parse_ip6_raw(c.text).has_value(), c.ok) << c.text;
  const Ip6Raw one = ip_of("fc00::1");
  // The first byte of the text must come first in the array and the last one at index 15, which
  // fixes network order.
  EXPECT_EQ(one[0], 0xfc);
  EXPECT_EQ(one[15], 0x01);
}

TEST(Resolve, NoSessionIsFoundInTheDisplayText) {
  EXPECT_TRUE(is_no_session(AdminError(AdminError::RemoteError{"no such session"})));
  EXPECT_TRUE(is_no_session(AdminError(AdminError::RemoteError{"lookup: no such session (x)"})));
  // Differs from the accepted text in one capital letter, so the search must not ignore case.
  EXPECT_FALSE(is_no_session(AdminError(AdminError::RemoteError{"No such session"})));
  EXPECT_FALSE(is_no_session(AdminError(AdminError::RemoteError{"session gone"})));
  // An error of another kind goes through the same text search and must not be taken for a missing
  // session.
  EXPECT_FALSE(is_no_session(AdminError(AdminError::TimeOut{std::chrono::seconds(10)})));
}

TEST(Resolve, SessionReply) {
  const std::string addr = "v21.0000.0000.0260.0027." + std::string(kKeys[0].key);
  // The leading "v21" becomes version 21, and the label text 0000.0000.0260.0027 becomes kLabel.
  const NodeAddress expected{21, RoutingLabel(kLabel), key_of(kKeys[0].key)};
  struct Case {
    const char* name;
    Dict reply;
    std::optional<ErrorReport> error;  // nothing: the route above
  };
  // The first metric, 4294967295, does not fit 32 signed bits, hence the explicit 64-bit type. For
  // text that is not UTF-8 the expected error is taken from Value itself, so the table does not
  // depend on its wording.
  const Case cases[] = {
      {"ok", Dict{{"addr", Value(addr)}, {"metric", Value(std::int64_t{4294967295})}},
       std::nullopt},
      {"negative metric is still an Int", Dict{{"addr", Value(addr)}, {"metric", Value(-1)}},
       std::nullopt},
      {"no addr", Dict{{"metric", Value(1)}}, ErrorReport("Missing entry addr")},
      {"no metric", Dict{{"addr", Value(addr)}}, ErrorReport("Missing entry metric")},
      {"metric text", Dict{{"addr", Value(addr)}, {"metric", Value("1")}},
       ErrorReport("Incorrect type")},
      {"addr int", Dict{{"addr", Value(1)}, {"metric", Value(1)}}, ErrorReport("Incorrect type")},
      {"addr not utf8", Dict{{"addr", Value("\xff")}, {"metric", Value(1)}},
       Value("\xff").as_str().error()},
      {"addr not an address", Dict{{"addr", Value("fc00::1")}, {"metric", Value(1)}},
       ErrorReport("Address: fc00::1 does not match regex")},
      {"zero label",
       Dict{{"addr", Value("v21.0000.0000.0000.0000." + std::string(kKeys[0].key))},
            {"metric", Value(1)}},
       ErrorReport("Label does not parse").caused_by(std::string("Routing label is all-zeroes"))},
  };
  for (const auto& c : cases) {
    const auto out = read_session_reply(c.reply);
    // Ends the test on a mismatch, because the branches below read either the error or the value
    // and each needs the matching outcome.
    ASSERT_EQ(out.ok(), !c.error.has_value()) << c.name;
    if (c.error) {
      EXPECT_EQ(out.error(), *c.error) << c.name;
    } else {
      EXPECT_EQ(*out, (ResolvedRoute{expected, "session"})) << c.name;
    }
  }
}

TEST(Resolve, SupernodeStatusAndNodeInfo) {
  EXPECT_EQ(*read_active_snode(Dict{{"activeSnode", Value("v21.x")}}), "v21.x");
  EXPECT_EQ(read_active_snode(Dict{}).error(), ErrorReport("No active supernode found"));
  // An entry of the wrong type keeps its own error; just an absent one turns into the message
  // about no active supernode.
  EXPECT_EQ(read_active_snode(Dict{{"activeSnode", Value(1)}}).error(),
            ErrorReport("Incorrect type"));
  EXPECT_EQ(read_active_snode(Dict{{"activeSnode", Value("\xff")}}).error(),
            Value("\xff").as_str().error());
  EXPECT_EQ(*read_my_ip6(Dict{{"myIp6", Value("fc00::1")}}), "fc00::1");
  EXPECT_EQ(read_my_ip6(Dict{}).error(), ErrorReport("Missing entry myIp6"));
}

TEST(Resolve, SupernodeQueryArguments) {
  const Ip6Raw src = ip_of("fc00::1");
  const Ip6Raw tar = ip_of("fc00::2");
  // The supernode's name is not a valid address. The builder must pass it on as it is, without
  // parsing it.
  const Dict args = snode_query_args("v21.snode", src, tar);
  const Dict expected{
      {"address", Value("v21.snode")},
      {"args",
       Value(Dict{{"q", Value("sq")},
                  {"sq", Value("gr")},
                  {"src", Value(std::string("\xfc\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01", 16))},
                  {"tar", Value(std::string("\xfc\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x02", 16))}})}};
  // Compares the whole dictionary, so an extra entry fails the test as much as a missing one.
  EXPECT_EQ(args, expected);
}

TEST(Resolve, SupernodeReply) {
  // The destination belongs to kKeys[0], so among the cases below only that key can pass the
  // address check.
  const Ip6Raw dest = ip_of(kKeys[0].ip6);
  const auto reply = [](Dict response) { return Dict{{"response", Value(std::move(response))}}; };
  // Adds the "recvTime" entry so that the checks behind it are reached; cases about a missing
  // entry or another kind of "recvTime" use reply() directly.
  const auto answer = [&](std::string n, std::string np) {
    return reply(
        Dict{{"n", Value(std::move(n))}, {"np", Value(std::move(np))}, {"recvTime", Value(1)}});
  };
  const std::string good_n = n_of(kKeys[0].key, kLabelBytes);
  // The bytes are 1, the one accepted first value, and 0x15, which is version 21.
  const std::string np21("\x01\x15", 2);
  struct Case {
    const char* name;
    Dict reply;
    std::optional<ErrorReport> error;  // nothing: the route to kKeys[0]
  };
  // The lengths of "n" sit just below the two limits: 31 bytes lack one of the key, 39 bytes lack
  // one of the label. The seven characters "1234567" after a whole key also make 39, but there the
  // key belongs to another node and that error has to win over the length.
  const Case cases[] = {
      {"ok", answer(good_n, np21), std::nullopt},
      {"extra n bytes ignored", answer(good_n + "trailing", np21), std::nullopt},
      {"recvTime of any kind",
       reply(Dict{{"n", Value(good_n)}, {"np", Value(np21)}, {"recvTime", Value("x")}}),
       std::nullopt},
      {"no response", Dict{}, ErrorReport("Missing entry response")},
      {"response not a dict", Dict{{"response", Value("x")}}, ErrorReport("Incorrect type")},
      {"no recvTime", reply(Dict{{"n", Value(good_n)}, {"np", Value(np21)}}),
       ErrorReport("Snode did not respond")},
      {"no n", reply(Dict{{"np", Value(np21)}, {"recvTime", Value(1)}}),
       ErrorReport("Missing entry n")},
      {"n before np", reply(Dict{{"recvTime", Value(1)}}), ErrorReport("Missing entry n")},
      {"no np", reply(Dict{{"n", Value(good_n)}, {"recvTime", Value(1)}}),
       ErrorReport("Missing entry np")},
      {"np int", reply(Dict{{"n", Value(good_n)}, {"np", Value(1)}, {"recvTime", Value(1)}}),
       ErrorReport("Incorrect type")},
      {"np 3 bytes", answer(good_n, std::string("\x01\x15\x00", 3)),
       ErrorReport("Invalid np length from snode: 3")},
      {"np 0 bytes", answer(good_n, ""), ErrorReport("Invalid np length from snode: 0")},
      {"np[0] 2", answer(good_n, std::string("\x02\x15", 2)),
       ErrorReport("Unhandled np[0] from snode: 2")},
      {"np[0] 255", answer(good_n, std::string("\xff\x15", 2)),
       ErrorReport("Unhandled np[0] from snode: 255")},
      // np is checked before the length of n.
      {"short n, bad np", answer("", std::string("\x02\x15", 2)),
       ErrorReport("Unhandled np[0] from snode: 2")},
      {"key outside fc00::/8", answer(n_of(kKeys[1].key, kLabelBytes), np21),
       ErrorReport("Bad response from snode: computed IPv6 does not start with fc")
           .caused_by(std::string("Resulting IP6 address must start with 0xFC byte"))},
      {"key of another node", answer(n_of(kPairs[0].public_key, kLabelBytes), np21),
       ErrorReport("Snode returned wrong IP6: " + std::string(kPairs[0].ip6))},
      {"label zero", answer(n_of(kKeys[0].key, std::string(8, '\0')), np21),
       ErrorReport("Snode provided route is zero")},
      {"n of 31 bytes", answer(good_n.substr(0, 31), np21),
       ErrorReport("Invalid n length from snode: 31")},
      // With a whole key the address checks come first...
      {"n of 39 bytes, wrong node", answer(n_of(kPairs[0].public_key, "1234567"), np21),
       ErrorReport("Snode returned wrong IP6: " + std::string(kPairs[0].ip6))},
      // ...and only then the missing label bytes.
      {"n of 39 bytes", answer(good_n.substr(0, 39), np21),
       ErrorReport("Invalid n length from snode: 39")},
  };
  for (const auto& c : cases) {
    // Each case is read against the same destination, so the outcome depends on the reply alone.
    const auto out = read_snode_reply(c.reply, dest);
    ASSERT_EQ(out.ok(), !c.error.has_value()) << c.name;
    if (c.error) {
      EXPECT_EQ(out.error(), *c.error) << c.name;
    } else {
      // The version comes from np21 and the label from kLabelBytes, so a route that passes has
      // been put together from both entries.
      EXPECT_EQ(*out, (ResolvedRoute{NodeAddress{21, RoutingLabel(kLabel), key_of(kKeys[0].key)},
                                     "snode"}))
          << c.name;
    }
  }
}

TEST(Resolve, SupernodeVersionAndLabelBytes) {
  // np[1] is the version; the label is read big-endian from bytes 32..39.
  const std::string n = n_of(kKeys[0].key, std::string("\x80\x01\x02\x03\x04\x05\x06\x07", 8));
  const Dict reply{{"response", Value(Dict{{"n", Value(n)},
                                           {"np", Value(std::string("\x01\xff", 2))},
                                           {"recvTime", Value(0)}})}};
  const auto out = read_snode_reply(reply, ip_of(kKeys[0].ip6));
  ASSERT_TRUE(out.ok());
  // 0xff must come out as 255 and not as a negative number or its 16-bit extension.
  EXPECT_EQ(out->address.version, 255);
  // Byte 32 of "n" ends up highest and byte 39 lowest: 80 01 02 ... 07 reads as
  // 0x8001020304050607.
  EXPECT_EQ(out->address.label, RoutingLabel(0x8001020304050607ULL));
}

}  // namespace
}  // namespace vvv
