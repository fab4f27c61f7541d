/*
 * Checks the two halves of a switch ping that need no daemon: the request built by
 * switch_ping_args and the text and status that read_switch_pong makes of an answer. Both tests
 * are driven by tables and compare whole dictionaries and whole texts, so an extra entry or a
 * changed blank fails them. The loop that sends the pings is not run here.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "keys/test_vectors.h"
#include "tool/commands/ping.h"

namespace vvv {
namespace {

using test_vectors::kKeys;

// The text form of the label 0x02600027 used below, written as four groups of 16 bits: the low
// half gives 0260 and 0027, and the high half is zero. It serves as the path sent and, unless a
// case says otherwise, as the path answered.
const std::string kPath = "0000.0000.0260.0027";

// Builds the request twice per type, without and with a payload, to show that the flag and the
// data do not depend on each other.
TEST(SwitchPing, ArgumentsPerType) {
  const RoutingLabel label(0x02600027);
  struct Case {
    PingType type;
    const char* flag;  // nullptr: none
  };
  const Case cases[] = {{PingType::Switch, nullptr},
                        {PingType::Getkey, "keyPing"},
                        {PingType::Lladdr, "lladdr"},
                        {PingType::Rpath, "rpath"},
                        {PingType::Snode, "snode"}};
  for (const auto& c : cases) {
    // Starts from the path alone. As the dictionaries are compared as a whole, a plain switch ping
    // also proves that no flag is sent.
    Dict expected{{"path", Value(kPath)}};
    if (c.flag) expected[c.flag] = Value(1);
    EXPECT_EQ(switch_ping_args(label, c.type, ""), expected) << (c.flag ? c.flag : "switch");
    // The length is given because the text starts with a zero byte: without it the string would
    // end there and be empty. The case shows that a payload may hold arbitrary bytes.
    expected["data"] = Value(std::string("\x00\xff", 2));
    EXPECT_EQ(switch_ping_args(label, c.type, std::string("\x00\xff", 2)), expected);
  }
}

// The cases follow the order in which the answer is read, and several leave out later entries to
// prove that the reading stopped or failed before reaching them.
TEST(SwitchPing, Answers) {
  const std::string key(kKeys[0].key);
  const std::string ip(kKeys[0].ip6);
  // A pong for `path` with `extra` entries.
  const auto pong = [](Dict extra, std::string path = kPath) {
    // emplace keeps an entry that is already there, so a value given in `extra` would win over
    // these defaults.
    extra.emplace("result", Value("pong"));
    extra.emplace("ms", Value(5));
    extra.emplace("path", Value(std::move(path)));
    return extra;
  };
  // The line expected for the payload "ab" (2 bytes), the time that `pong` fills in and the
  // sequence number 3 passed in the loop below.
  const std::string plain = "2 bytes from " + kPath + ": seq=3 time=5 ms\n";
  // `error` is empty when the status must be good. `text` is compared in both cases, since lines
  // may come before a failure.
  struct Case {
    const char* name;
    std::string payload;
    Dict reply;
    std::string text;
    std::optional<ErrorReport> error;
  };
  // Daemon error and timeout expect text with a good status, while unreadable entries expect an
  // error. In "empty payload" the stray data "zz" must be ignored. In "bad path with key" the
  // mismatch line stays in the text although parsing that path then fails. The version 0x10115 is
  // 65536 + 277, of which 277 is shown.
  const Case cases[] = {
      {"pong", "ab", pong(Dict{{"data", Value("ab")}}), plain, std::nullopt},
      {"error none is no error", "ab", pong(Dict{{"data", Value("ab")}, {"error", Value("none")}}),
       plain, std::nullopt},
      {"empty payload", "", pong(Dict{{"data", Value("zz")}}),
       "0 bytes from " + kPath + ": seq=3 time=5 ms\n", std::nullopt},
      {"parts in order", "",
       pong(Dict{{"lladdr", Value("10.0.0.1:7")}, {"rpath", Value("r")}, {"snode", Value("s")}}),
       "0 bytes from " + kPath + ": snode=s rpath=r lladdr=10.0.0.1:7 seq=3 time=5 ms\n",
       std::nullopt},
      {"lladdr only", "", pong(Dict{{"lladdr", Value("x")}}),
       "0 bytes from " + kPath + ": lladdr=x seq=3 time=5 ms\n", std::nullopt},
      // An error stops the reading: nothing else needs to be there.
      {"daemon error", "ab", Dict{{"error", Value("boom")}}, "Error sending ping: boom\n",
       std::nullopt},
      {"timeout", "ab", Dict{{"ms", Value(2000)}, {"result", Value("timeout")}},
       "timed out after 2000 ms\n", std::nullopt},
      {"unknown result", "ab",
       Dict{{"data", Value("ab")},
            {"ms", Value(5)},
            {"path", Value(kPath)},
            {"result", Value("pang")}},
       "Unknown result: pang\n" + plain, std::nullopt},
      {"no data back", "ab", pong(Dict{}), "Didn't receive back pattern with ping\n" + plain,
       std::nullopt},
      {"data differs", "ab", pong(Dict{{"data", Value("a")}}),
       "Payload mismatch: sent: 0x6162, got 0x61\n" + plain, std::nullopt},
      {"path differs", "ab", pong(Dict{{"data", Value("ab")}}, "0000.0000.0000.0013"),
       "Path mismatch: sent: " + kPath +
           ", got 0000.0000.0000.0013\n2 bytes from 0000.0000.0000.0013: seq=3 time=5 ms\n",
       std::nullopt},
      {"with key: the low 16 bits of the version", "ab",
       pong(Dict{{"data", Value("ab")}, {"key", Value(key)}, {"version", Value(0x10115)}}),
       "2 bytes from " + ip + " (v277." + kPath + "." + key + "): seq=3 time=5 ms\n",
       std::nullopt},
      {"result read before ms", "ab", Dict{{"path", Value(kPath)}}, "",
       ErrorReport("Missing entry result")},
      {"no ms", "ab", Dict{{"path", Value(kPath)}, {"result", Value("pong")}}, "",
       ErrorReport("Missing entry ms")},
      {"error int", "ab", pong(Dict{{"error", Value(0)}}), "", ErrorReport("Incorrect type")},
      {"data int", "ab", pong(Dict{{"data", Value(1)}}), "", ErrorReport("Incorrect type")},
      {"no path", "", Dict{{"ms", Value(1)}, {"result", Value("pong")}}, "",
       ErrorReport("Missing entry path")},
      {"lladdr int", "", pong(Dict{{"lladdr", Value(1)}}), "", ErrorReport("Incorrect type")},
      {"version read before the key is parsed", "", pong(Dict{{"key", Value("nokey")}}), "",
       ErrorReport("Missing entry version")},
      {"bad key", "", pong(Dict{{"key", Value("nokey")}, {"version", Value(1)}}), "",
       ErrorReport("Invalid morlen key").caused_by(std::string("Wrong string format"))},
      {"bad path with key", "",
       pong(Dict{{"key", Value(key)}, {"version", Value(1)}}, "not-a-path"),
       "Path mismatch: sent: " + kPath + ", got not-a-path\n",
       ErrorReport("Invalid path").caused_by(std::string("Malformed routing label string"))},
      {"key outside fc00::/8", "",
       pong(Dict{{"key", Value(std::string(kKeys[1].key))}, {"version", Value(1)}}), "",
       ErrorReport("Invalid key")
           .caused_by(std::string("Resulting IP6 address must start with 0xFC byte"))},
  };
  // The name of the case is added to each check, as the failing line alone would not tell which
  // entry of the table it was.
  for (const auto& c : cases) {
    const PingLines out = read_switch_pong(c.reply, c.payload, kPath, 3);
    // Compared before the status, and with EXPECT, so that a wrong text is reported even if the
    // status is wrong too.
    EXPECT_EQ(out.text, c.text) << c.name;
    // Ends the test on a mismatch, because the next check reads the error, which a good status
    // does not have.
    ASSERT_EQ(out.status.ok(), !c.error.has_value()) << c.name;
    if (c.error) {
      EXPECT_EQ(out.status.error(), *c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace vvv
