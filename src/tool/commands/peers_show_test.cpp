/*
 * Exercises peer_row() with a valid record that each case alters in one small way. The first tests
 * check the finished row, its remarks and the converted address. The last checks that errors come
 * in reading order, by damaging two fields at once and expecting the earlier one to be reported.
 * No daemon is involved, as the records are built in memory.
 */
#include "tool/commands/peers_show.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "keys/test_vectors.h"

namespace vvv {
namespace {

// The key and its IPv6 text come from the same shared test vector, so they belong together.
const std::string kKey(test_vectors::kKeys[0].key);
const std::string kIp6(test_vectors::kKeys[0].ip6);
// Must stay below kKey, since these constants are initialised in the order they are written.
const std::string kAddr = "v21.0000.0000.0000.0013." + kKey;

// A record that reads without error, with zero counters and no user, so its remarks are empty. A
// case therefore shows only the effect of its own edit.
Dict good_peer() {
  return {{"addr", Value(kAddr)},
          {"duplicates", Value(0)},
          {"lladdr", Value("10.0.0.2:5000")},
          {"lostPackets", Value(0)},
          {"receivedOutOfRange", Value(0)},
          {"recvKbps", Value(10)},
          {"sendKbps", Value(5)},
          {"state", Value("ESTABLISHED")}};
}

using Edit = std::function<void(Dict&)>;

TEST(PeersShow, BuildsTheRowAndItsRemarks) {
  const struct {
    const char* what;
    Edit edit;
    std::string remarks;
  } cases[] = {
      {"no counters, no user", [](Dict&) {}, ""},
      {"empty user", [](Dict& d) { d["user"] = Value(""); }, ""},
      {"user quoted as is", [](Dict& d) { d["user"] = Value("a \"b\""); }, "\"a \"b\"\""},
      {"negative counters keep their sign",
       [](Dict& d) {
         d["lostPackets"] = Value(-3);
         d["receivedOutOfRange"] = Value(-1);
       },
       "LOS -3 OOR -1"},
      {"all parts in order",
       [](Dict& d) {
         // Set in the reverse of the order in which the remarks must appear.
         d["user"] = Value("bob");
         d["receivedOutOfRange"] = Value(7);
         // 2^40 = 1099511627776 does not fit 32 bits, so this counter has to be read as a wide
         // integer.
         d["lostPackets"] = Value(std::int64_t{1} << 40);
         // 2^32 - 1, the largest value the unsigned fields accept. The test of errors uses 2^32,
         // one more, to see it refused.
         d["duplicates"] = Value(4294967295U);
       },
       "DUP 4294967295 LOS 1099511627776 OOR 7 \"bob\""},
  };
  for (const auto& c : cases) {
    // A fresh record for each case, so edits do not add up.
    Dict peer = good_peer();
    c.edit(peer);
    const auto row = peer_row(Value(peer), false);
    ASSERT_TRUE(row.ok()) << c.what << ": " << row.error().message();
    EXPECT_EQ(*row, (TableRow{"10.0.0.2:5000", kAddr, "ESTABLISHED", "in 10kb/s", "out 5kb/s",
                              c.remarks}))
        << c.what;
  }
}

TEST(PeersShow, Ip6ReplacesTheKeyAndKeepsThePrefix) {
  const auto row = peer_row(Value(good_peer()), true);
  ASSERT_TRUE(row.ok()) << row.error().message();
  // Column 1 is the address. Only the key is replaced, and the version and path in front of it
  // stay.
  EXPECT_EQ((*row)[1], "v21.0000.0000.0000.0013." + kIp6);
}

TEST(PeersShow, ReadsFieldsStrictlyInOrder) {
  const struct {
    const char* what;
    Edit edit;
    bool ip6;
    ErrorReport error;
  } cases[] = {
      {"first missing key in field order",
       [](Dict& d) {
         // The key read later is erased first, but the report must still name lladdr, which is
         // read before state.
         d.erase("state");
         d.erase("lladdr");
       },
       false, ErrorReport("Missing entry lladdr")},
      {"missing signed field", [](Dict& d) { d.erase("receivedOutOfRange"); }, false,
       ErrorReport("Missing entry receivedOutOfRange")},
      {"wrong kind before a later missing key",
       [](Dict& d) {
         // Text that looks like a number is still the wrong kind, and it is met before the missing
         // state.
         d["duplicates"] = Value("1");
         d.erase("state");
       },
       false, ErrorReport("Incorrect type")},
      {"signed field of the wrong kind", [](Dict& d) { d["lostPackets"] = Value("1"); }, false,
       ErrorReport("Incorrect type")},
      {"negative rate", [](Dict& d) { d["recvKbps"] = Value(-1); }, false,
       ErrorReport("Number out of range")},
      {"negative duplicates", [](Dict& d) { d["duplicates"] = Value(-1); }, false,
       ErrorReport("Number out of range")},
      {"rate above 32 bits", [](Dict& d) { d["sendKbps"] = Value(std::int64_t{1} << 32); }, false,
       ErrorReport("Number out of range")},
      {"user not text", [](Dict& d) { d["user"] = Value(1); }, false,
       ErrorReport("Incorrect type")},
      {"state not UTF-8", [](Dict& d) { d["state"] = Value("a\xff"); }, false,
       ErrorReport("Unable to parse as utf8")
           .caused_by("invalid utf-8 sequence starting at byte 1")},
      {"ip6 without .k", [](Dict& d) { d["addr"] = Value("v21.0000.0000.0000.0013.abc"); }, true,
       ErrorReport("invalid key format: missing \".k\" suffix")},
      {"ip6 without prefix", [](Dict& d) { d["addr"] = Value(kKey); }, true,
       ErrorReport("expected prefix before key")},
  };
  for (const auto& c : cases) {
    Dict peer = good_peer();
    c.edit(peer);
    const auto row = peer_row(Value(peer), c.ip6);
    // Asserted before error() is read, which has a meaning only for a failed result.
    ASSERT_FALSE(row.ok()) << c.what;
    EXPECT_EQ(row.error(), c.error) << c.what;
  }
  // Of two neighbouring fields missing, the earlier one is reported.
  const char* const order[] = {
      "addr",     "duplicates", "lladdr", "lostPackets", "receivedOutOfRange",
      "recvKbps", "sendKbps",   "state"};
  // Eight names give seven neighbouring pairs. Together they fix the whole reading order, as
  // swapping any two neighbours would make one pair report the other name.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    Dict peer = good_peer();
    peer.erase(order[i]);
    peer.erase(order[i + 1]);
    // Without the IPv6 conversion, only the reading of fields can fail here.
    const auto row = peer_row(Value(peer), false);
    ASSERT_FALSE(row.ok()) << order[i];
    EXPECT_EQ(row.error(), ErrorReport(std::string("Missing entry ") + order[i]));
  }
  // A record that is not a dictionary fails as a whole, before any field is looked up.
  const auto not_dict = peer_row(Value(List{}), false);
  ASSERT_FALSE(not_dict.ok());
  EXPECT_EQ(not_dict.error(), ErrorReport("Incorrect type"));
}

}  // namespace
}  // namespace vvv
