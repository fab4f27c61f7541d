// Fault rules: how the simulated router misbehaves for one function.
//
// A rule names a function (the "q" of a plain request, the "aq" of an
// authenticated one), optionally narrows itself to requests whose arguments
// hold given values ("when") or to the n-th calls of that function ("nth",
// counted from 1 over every request naming it), and then changes the answer:
// a patch merged into the answer Dict, and zero or more modes (kFaultModes
// below).
//
// The first matching rule of a function decides; others are not consulted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "bencode/value.h"
#include "json_value.h"

namespace vvv::sim {

// The fault modes, one per line with what each does; also the simulator's help.
inline constexpr const char* kFaultModes =
    "  silent        no answer at all\n"
    "  late:MS       the answer leaves after MS milliseconds (others are served meanwhile)\n"
    "  garbage       random bytes that are not bencode; garbage:HEX sends exactly HEX\n"
    "  nondict       the answer's keys and values as a bencoded list\n"
    "  wrongtxid     a txid other than the request's\n"
    "  notxid        no \"txid\" entry\n"
    "  inttxid       \"txid\" as an Int\n"
    "  error:TEXT    the answer becomes {\"error\": TEXT, \"txid\": ...}\n"
    "  twice         two identical datagrams\n"
    "  huge          the answer padded with a \"zpad\" string to the largest datagram that sends\n"
    "  exit          the process ends on receipt, answering nothing\n";

struct FaultMode {
  enum class Kind {
    Silent,
    Late,
    Garbage,
    NonDict,
    WrongTxid,
    NoTxid,
    IntTxid,
    Error,
    Twice,
    Huge,
    Exit
  };
  Kind kind;
  std::int64_t delay_ms = 0;  // Late
  std::string text;           // Error: the text; Garbage: fixed bytes (empty = random)
};

// Parses one mode text such as "late:250" or "error:no such session".
Result<FaultMode> parse_fault_mode(std::string_view text);

struct FaultRule {
  std::string function;
  std::vector<FaultMode> modes;
  std::optional<Patch> patch;
  Dict when;                       // each entry must equal the request's argument
  std::vector<std::uint64_t> nth;  // empty: every call

  bool matches(const Dict& args, std::uint64_t call_number) const;
  bool has(FaultMode::Kind kind) const;
  const FaultMode* find(FaultMode::Kind kind) const;
};

// A rule from its scenario JSON: a mode string, or an object with "mode"
// (string or list of strings), "patch", "when" (object) and "nth" (number or list).
Result<FaultRule> parse_fault_rule(std::string function, const nlohmann::json& json);

// A command-line rule "FUNCTION=MODE".
Result<FaultRule> parse_fault_option(std::string_view text);
// A command-line patch "FUNCTION=JSON".
Result<FaultRule> parse_patch_option(std::string_view text);

}  // namespace vvv::sim
