/*
 * Checks the parts of the session listing that need no daemon: reading a statistics answer,
 * collecting handles, sorting records and building a row. The tests hand dictionaries built in
 * memory to those functions. The row and field tests start from the complete answer of good_stats
 * and change a few entries per case, so a case shows just what differs from a healthy session.
 */
#include "tool/commands/session_show.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "keys/test_vectors.h"

namespace vvv {
namespace {

// Copied into a string so that it can be joined to address prefixes with +.
const std::string kKey(test_vectors::kKeys[0].key);

// An answer that reads without error and gives a row with no remarks. The sendHandle is the
// largest value that fits in 32 bits, so the tests also show that it is not turned into a negative
// number.
Dict good_stats() {
  return {{"addr", Value("v21.0000.0000.0000.0013." + kKey)},
          {"duplicates", Value(0)},
          {"handle", Value(7)},
          {"lostPackets", Value(0)},
          {"metric", Value(0xFF710005U)},
          {"receivedOutOfRange", Value(0)},
          {"sendHandle", Value(4294967295U)},
          {"state", Value("ESTABLISHED")}};
}

using Edit = std::function<void(Dict&)>;

// Runs reading and row building together, because the sign and width rules span both: the reader
// lets negative and 64-bit values through, and the row decides what to show. The metric
// 0x1FF710005 loses its bit 32 and is left with 0xFF710005, the value good_stats uses.
TEST(SessionShow, BuildsTheRowAndItsRemarks) {
  const struct {
    const char* what;
    Edit edit;
    std::string metric;
    std::string remarks;
  } cases[] = {
      {"plain", [](Dict&) {}, "SM_SEND+5", ""},
      {"only positive LOS and OOR count",
       [](Dict& d) {
         d["lostPackets"] = Value(-3);
         d["receivedOutOfRange"] = Value(7);
       },
       "SM_SEND+5", "OOR 7"},
      {"negative OOR is not shown either",
       [](Dict& d) {
         d["lostPackets"] = Value(4);
         d["receivedOutOfRange"] = Value(-2);
       },
       "SM_SEND+5", "LOS 4"},
      {"DUP then LOS",
       [](Dict& d) {
         d["duplicates"] = Value(2);
         d["lostPackets"] = Value(1);
       },
       "SM_SEND+5", "DUP 2 LOS 1"},
      {"metric -1 is named by its low 32 bits", [](Dict& d) { d["metric"] = Value(-1); },
       "DEAD_LINK", ""},
      {"metric 2^33-1 likewise", [](Dict& d) { d["metric"] = Value(std::int64_t{8589934591}); },
       "DEAD_LINK", ""},
      {"metric above 32 bits is not saturated",
       [](Dict& d) { d["metric"] = Value(std::int64_t{0x1FF710005}); }, "SM_SEND+5", ""},
  };
  for (const auto& c : cases) {
    // A fresh dictionary per case keeps one edit from leaking into the next.
    Dict stats = good_stats();
    c.edit(stats);
    auto read = read_session_stats(stats);
    // ASSERT rather than EXPECT, as the result is dereferenced right after and holds no record on
    // failure.
    ASSERT_TRUE(read.ok()) << c.what << ": " << read.error().message();
    const auto row = session_row(std::move(*read), false);
    ASSERT_TRUE(row.ok()) << c.what;
    // The address is expected unchanged because session_row is called with ip6 set to false.
    EXPECT_EQ(*row, (TableRow{"v21.0000.0000.0000.0013." + kKey, "ESTABLISHED", "7", "4294967295",
                              c.metric, c.remarks}))
        << c.what;
  }
}

// Pins down which error wins. With "state" and "metric" both gone the report names metric, since
// it is read first, although "state" was erased first.
TEST(SessionShow, ReadsFieldsStrictlyInOrder) {
  const struct {
    const char* what;
    Edit edit;
    ErrorReport error;
  } cases[] = {
      {"missing sendHandle", [](Dict& d) { d.erase("sendHandle"); },
       ErrorReport("Missing entry sendHandle")},
      {"first missing key in field order",
       [](Dict& d) {
         d.erase("state");
         d.erase("metric");
       },
       ErrorReport("Missing entry metric")},
      {"handle out of range", [](Dict& d) { d["handle"] = Value(-1); },
       ErrorReport("Number out of range")},
      {"signed field of the wrong kind", [](Dict& d) { d["metric"] = Value(List{}); },
       ErrorReport("Incorrect type")},
      {"addr not text", [](Dict& d) { d["addr"] = Value(1); }, ErrorReport("Incorrect type")},
  };
  for (const auto& c : cases) {
    Dict stats = good_stats();
    c.edit(stats);
    const auto read = read_session_stats(stats);
    ASSERT_FALSE(read.ok()) << c.what;
    EXPECT_EQ(read.error(), c.error) << c.what;
  }
  // Of two neighbouring fields missing, the earlier one is reported.
  const char* const order[] = {"addr",   "duplicates",         "handle",     "lostPackets",
                               "metric", "receivedOutOfRange", "sendHandle", "state"};
  // The eight names give seven neighbouring pairs, and the bound i + 1 keeps order[i + 1] inside
  // the array. Passing for all the pairs fixes the whole reading order, so a new field in the
  // reader belongs in this list too.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    Dict stats = good_stats();
    stats.erase(order[i]);
    stats.erase(order[i + 1]);
    const auto read = read_session_stats(stats);
    ASSERT_FALSE(read.ok()) << order[i];
    EXPECT_EQ(read.error(), ErrorReport(std::string("Missing entry ") + order[i]));
  }
}

// The vector starts with a 1 to show that handles are added behind existing ones and do not
// replace them. 0 and 4294967295 are the two ends of the accepted range.
TEST(SessionShow, CollectsHandlesStrictly) {
  std::vector<std::uint32_t> handles = {1};
  ASSERT_TRUE(
      append_handles(handles, {{"handles", Value(List{Value(0), Value(4294967295U)})}}).ok());
  EXPECT_EQ(handles, (std::vector<std::uint32_t>{1, 0, 4294967295U}));

  // The failing answers cover a missing list, a dictionary in its place, a number below the range
  // and a number given as text, which is not converted.
  const struct {
    Dict answer;
    const char* message;
  } failures[] = {
      {{{"more", Value(1)}}, "Missing entry handles"},
      {{{"handles", Value(Dict{})}}, "Incorrect type"},
      {{{"handles", Value(List{Value(1), Value(-1)})}}, "Number out of range"},
      {{{"handles", Value(List{Value("1")})}}, "Incorrect type"},
  };
  for (const auto& f : failures) {
    // The cases share one vector, and the list with 1 and -1 may leave its 1 behind. So the loop
    // compares just the errors and not the contents.
    const auto status = append_handles(handles, f.answer);
    ASSERT_FALSE(status.ok()) << f.message;
    EXPECT_EQ(status.error(), ErrorReport(f.message));
  }
}

// The first part covers the choice of key and the byte order, the second the stability on a longer
// list.
TEST(SessionShow, SortsStablyByTheAddressAfterItsFirstDot) {
  // Sets the two fields that matter: the address feeds the key, and the handle identifies the
  // record after sorting.
  const auto session = [](std::string addr, std::uint32_t handle) {
    SessionStats s;
    s.addr = std::move(addr);
    s.handle = handle;
    return s;
  };
  std::vector<SessionStats> sessions = {
      session("v20.0000.0000.0000.0019.b.k", 1),
      session("v21.0000.0000.0000.0013.z.k", 2),
      session("v19.0000.0000.0000.0013.a.k", 3),
      session("v1.0000.0000.0000.0019.b.k", 4),  // same key as handle 1: stays after it
      session("zzzz", 5),                        // no dot: the whole text is the key
      session("x.\xff", 6),                      // bytes compare unsigned
      session("x.0000.0000.0000.0013", 7),       // a prefix sorts first
  };
  sort_sessions(sessions);
  std::vector<std::uint32_t> order;
  for (const auto& s : sessions) order.push_back(s.handle);
  // The bare "...0013" of handle 7 precedes its extensions with "a" (3) and "z" (2). The two
  // "...0019.b.k" keys follow in input order (1, 4), then "zzzz" (5) and last the byte 0xFF (6),
  // which would come first if bytes were compared as signed.
  EXPECT_EQ(order, (std::vector<std::uint32_t>{7, 3, 2, 1, 4, 5, 6}));

  // Enough sessions that an unstable sort would reorder the equal keys:
  // received in descending handle order, two keys taking turns.
  std::vector<SessionStats> many;
  // Handles run from 40 down to 1. Even ones get a key starting with "0000", odd ones the key
  // "0.a.k", which sorts first because "." is a smaller byte than "0".
  for (std::uint32_t handle = 40; handle > 0; --handle) {
    many.push_back(session(handle % 2 == 0 ? "v21.0000.0000.0000.0013.b.k" : "v20.0.a.k", handle));
  }
  sort_sessions(many);
  std::vector<std::uint32_t> many_order;
  for (const auto& s : many) many_order.push_back(s.handle);
  std::vector<std::uint32_t> expected;
  // Within a key the descending input order must survive: 39, 37 down to 1 for the odd handles,
  // then 40, 38 down to 2 for the even ones.
  for (std::uint32_t odd = 0; odd < 20; ++odd) expected.push_back(39 - 2 * odd);
  for (std::uint32_t even = 0; even < 20; ++even) expected.push_back(40 - 2 * even);
  EXPECT_EQ(many_order, expected);
}

}  // namespace
}  // namespace vvv
