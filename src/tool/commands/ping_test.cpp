/*
 * Checks how ping reads a destination, picks a type, builds its router request and turns answers
 * into output lines, all without a daemon. The expected texts are built from one shared key, its
 * IPv6 address and a full address made from that key. Destinations and answers are covered by case
 * tables whose loops name the failing case. The answer table checks text and status together,
 * because one answer can yield both lines and an error.
 */
#include "tool/commands/ping.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "keys/public_key.h"
#include "keys/test_vectors.h"

namespace vvv {
namespace {

using test_vectors::kKeys;

const std::string kKey(kKeys[0].key);
const std::string kIp(kKeys[0].ip6);
const std::string kAddress = "v21.0000.0000.0260.0027." + kKey;

// Dereferences the parse result unchecked, which holds as long as kAddress stays a valid full
// address.
NodeAddress address() { return *parse_node_address(kAddress); }

TEST(Ping, ClassifyDestination) {
  // The first three values follow the order of the alternatives in Destination, so a reading can
  // be compared with the variant's index: 0 for an address, 1 for IPv6, 2 for a label. Reordering
  // either one breaks the comparison below.
  enum Reading { Address, Ip6, Label, Invalid };
  struct Case {
    std::string text;
    Reading reading;
  };
  const Case cases[] = {
      {kAddress, Address},
      // Only the start of a full address is anchored.
      {kAddress + " trailing", Address},
      {kIp, Ip6},
      {"fc00::1", Ip6},
      {"0000.0000.0260.0027", Label},
      {"0000.0000.0000.0000", Invalid},
      {"v21.0000.0000.0000.0000." + kKey, Invalid},
      {"fc00::1 ", Invalid},
      {"", Invalid},
      {"node.example", Invalid},
  };
  for (const auto& c : cases) {
    const auto out = classify_destination(c.text);
    // Invalid has no index in the variant, so these cases compare the whole error, which must
    // repeat the text as typed.
    if (c.reading == Invalid) {
      ASSERT_FALSE(out.ok()) << c.text;
      EXPECT_EQ(out.error(), ErrorReport("Invalid destination: " + c.text));
      continue;
    }
    ASSERT_TRUE(out.ok()) << c.text;
    EXPECT_EQ(static_cast<int>(out->index()), static_cast<int>(c.reading)) << c.text;
  }
  EXPECT_EQ(std::get<NodeAddress>(*classify_destination(kAddress)), address());
  // The groups of a label are hexadecimal digits, highest first: 0260 and 0027 at the end give
  // 0x02600027.
  EXPECT_EQ(std::get<RoutingLabel>(*classify_destination("0000.0000.0260.0027")),
            RoutingLabel(0x02600027));
}

TEST(Ping, TypeDefaultsByWhatIsKnown) {
  const PingTarget label_only{RoutingLabel(1), std::nullopt, ""};
  const PingTarget full{address().label, address(), "provided"};
  EXPECT_EQ(ping_type(std::nullopt, label_only), PingType::Getkey);
  EXPECT_EQ(ping_type(std::nullopt, full), PingType::Router);
  // A given type wins even where it does not fit the target; refusing the pair is left to the ping
  // loop.
  EXPECT_EQ(ping_type(PingType::Router, label_only), PingType::Router);
  EXPECT_EQ(ping_type(PingType::Lladdr, full), PingType::Lladdr);
}

TEST(Ping, RouterHeader) {
  const PingTarget typed{address().label, address(), "provided"};
  const PingTarget resolved{address().label, address(), "snode"};
  // The " x" after the address must be gone from the header, since a typed address is printed in
  // its parsed form. The resolved case below keeps "FC10::1" exactly as typed.
  EXPECT_EQ(router_ping_header(kAddress + " x", typed, 0),
            "PING " + kAddress + " 0 bytes of data\n");
  EXPECT_EQ(router_ping_header("FC10::1", resolved, 8),
            "PING FC10::1 (" + kAddress + ") 8 bytes of data\nAddress resolved from: snode\n");
}

TEST(Ping, RouterArgumentsCarryThePayloadOnlyWhenThereIsOne) {
  EXPECT_EQ(router_ping_args(kAddress, ""),
            (Dict{{"address", Value(kAddress)}, {"args", Value(Dict{{"q", Value("pn")}})}}));
  // The length is spelled out because the payload starts with a zero byte; without it the string
  // would end there and the test would repeat the empty case above.
  EXPECT_EQ(router_ping_args(kAddress, std::string("\x00\x01", 2)),
            (Dict{{"address", Value(kAddress)},
                  {"args",
                   Value(Dict{{"q", Value("pn")}, {"txid", Value(std::string("\x00\x01", 2))}})}}));
}

TEST(Ping, RouterAnswers) {
  // Same key as kAddress with another label, so the two addresses differ in the path alone.
  const std::string other = "v21.0000.0000.0000.0013." + kKey;
  const auto pong = [](Dict response, std::string error = "none") {
    return Dict{{"error", Value(std::move(error))}, {"response", Value(std::move(response))}};
  };
  // The lag is a Value and not a number, so that a case can pass text where an integer is
  // expected.
  const auto response = [](std::string txid, std::string addr, Value lag) {
    return Dict{{"address", Value(std::move(addr))},
                {"lag", std::move(lag)},
                {"txid", Value(std::move(txid))}};
  };
  // Fits the fixed inputs of the loop below: the payload "ab" is 2 bytes and the sequence number
  // is 7.
  const std::string answer = "2 bytes from " + kIp + " (" + kAddress + "): seq=7 time=12 ms\n";
  struct Case {
    const char* name;
    Dict reply;
    std::string text;
    std::optional<ErrorReport> error;
  };
  const Case cases[] = {
      {"pong", pong(response("ab", kAddress, Value(12))), answer, std::nullopt},
      {"payload differs", pong(response("ac", kAddress, Value(12))),
       "Payload mismatch: sent: 0x6162, got 0x6163\n" + answer, std::nullopt},
      {"address differs", pong(response("ab", other, Value(12))),
       "Address mismatch: sent: " + kAddress + ", got " + other + "\n2 bytes from " + kIp + " (" +
           other + "): seq=7 time=12 ms\n",
       std::nullopt},
      {"shorter txid", pong(response("", kAddress, Value(3))),
       "Payload mismatch: sent: 0x6162, got 0x\n0 bytes from " + kIp + " (" + kAddress +
           "): seq=7 time=3 ms\n",
       std::nullopt},
      {"daemon error", pong(Dict{}, "ping failed"), "Error sending ping: ping failed\n",
       std::nullopt},
      // Only exactly "none" means success here.
      {"error None", pong(Dict{}, "None"), "Error sending ping: None\n", std::nullopt},
      {"empty error", pong(Dict{}, ""), "Error sending ping: \n", std::nullopt},
      {"no error", Dict{{"response", Value(response("ab", kAddress, Value(1)))}}, "",
       ErrorReport("Missing entry error")},
      {"no response", Dict{{"error", Value("none")}}, "", ErrorReport("Missing entry response")},
      {"no txid", pong(Dict{{"address", Value(kAddress)}, {"lag", Value(1)}}), "",
       ErrorReport("Missing entry txid")},
      {"txid int", pong(Dict{{"address", Value(kAddress)}, {"lag", Value(1)}, {"txid", Value(1)}}),
       "", ErrorReport("Incorrect type")},
      // Lines already produced stay produced when a later entry fails.
      {"no address, read before lag", pong(Dict{{"txid", Value("x")}}),
       "Payload mismatch: sent: 0x6162, got 0x78\n", ErrorReport("Missing entry address")},
      {"no lag", pong(Dict{{"address", Value(other)}, {"txid", Value("ab")}}),
       "Address mismatch: sent: " + kAddress + ", got " + other + "\n",
       ErrorReport("Missing entry lag")},
      {"lag text", pong(response("ab", kAddress, Value("12"))), "", ErrorReport("Incorrect type")},
  };
  for (const auto& c : cases) {
    // In hexadecimal the payload "ab" is 0x6162, the "sent" value in the mismatch lines above.
    const PingLines out = read_router_pong(c.reply, "ab", kAddress, kIp, 7);
    EXPECT_EQ(out.text, c.text) << c.name;
    // Stops the test on a wrong outcome, so that error() is not read from a successful status
    // below.
    ASSERT_EQ(out.status.ok(), !c.error.has_value()) << c.name;
    if (c.error) {
      EXPECT_EQ(out.status.error(), *c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace vvv
