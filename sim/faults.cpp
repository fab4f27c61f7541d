/*
 * Turns fault descriptions into FaultRule values and decides whether a rule applies to a call.
 * Command-line options are split at "=" and wrapped as JSON, so they go through parse_fault_rule
 * like scenario rules and meet the same checks. The first error ends parsing, and no partial rule
 * is returned. Matching reads only the rule and its arguments; the caller counts the calls and
 * passes the number in.
 */
#include "faults.h"

#include <charconv>

#include "addressing.h"

namespace vvv::sim {
namespace {

using nlohmann::json;

struct ModeName {
  std::string_view name;
  FaultMode::Kind kind;
};

// These names must match the whole text. "garbage" stands here for the random form, while
// "garbage:HEX" is handled after the colon split.
constexpr ModeName kPlainModes[] = {
    {"silent", FaultMode::Kind::Silent},   {"garbage", FaultMode::Kind::Garbage},
    {"nondict", FaultMode::Kind::NonDict}, {"wrongtxid", FaultMode::Kind::WrongTxid},
    {"notxid", FaultMode::Kind::NoTxid},   {"inttxid", FaultMode::Kind::IntTxid},
    {"twice", FaultMode::Kind::Twice},     {"huge", FaultMode::Kind::Huge},
    {"exit", FaultMode::Kind::Exit},
};

Result<std::uint64_t> to_count(const json& j) {
  // Parsed JSON stores integers from 0 up as unsigned, so -1, 2.0 and "2" all fail here, and zero
  // fails below.
  if (!j.is_number_unsigned()) return ErrorReport("\"nth\" must hold positive integers");
  const auto n = j.get<std::uint64_t>();
  if (n == 0) return ErrorReport("\"nth\" counts calls from 1");
  return n;
}

}  // namespace

Result<FaultMode> parse_fault_mode(std::string_view text) {
  for (const auto& [name, kind] : kPlainModes) {
    if (text == name) return FaultMode{kind, 0, {}};
  }
  const auto colon = text.find(':');
  const std::string_view head = text.substr(0, colon);
  // The npos case needs its own branch: npos + 1 wraps to 0, and substr(0) would return the whole
  // text as the tail.
  const std::string_view tail = colon == std::string_view::npos ? "" : text.substr(colon + 1);
  if (colon != std::string_view::npos && head == "late") {
    std::int64_t ms = 0;
    const auto [end, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), ms);
    // "late:250" gives 250. An empty or overflowing number sets ec, "25x" stops before the end,
    // and "-5" parses but is negative.
    if (ec != std::errc() || end != tail.data() + tail.size() || ms < 0) {
      return ErrorReport("late needs a number of milliseconds: " + std::string(text));
    }
    return FaultMode{FaultMode::Kind::Late, ms, {}};
  }
  if (colon != std::string_view::npos && head == "error") {
    // Only the first colon splits, so "error:a:b" keeps "a:b" as its text; "error:" gives an empty
    // text.
    return FaultMode{FaultMode::Kind::Error, 0, std::string(tail)};
  }
  if (colon != std::string_view::npos && head == "garbage") {
    auto bytes = hex_decode(tail);
    // hex_decode accepts an empty string, but an empty text in a Garbage mode means random bytes,
    // so "garbage:" must be refused.
    if (!bytes || bytes->empty()) {
      return ErrorReport("garbage: needs a non-empty hex string: " + std::string(text));
    }
    return FaultMode{FaultMode::Kind::Garbage, 0, std::move(*bytes)};
  }
  return ErrorReport("unknown fault mode: " + std::string(text));
}

// Both filters must pass, and an empty one lets every call through. Arguments that "when" does not
// mention are ignored, while one that it names and the request lacks is a mismatch.
bool FaultRule::matches(const Dict& args, std::uint64_t call_number) const {
  if (!nth.empty()) {
    bool listed = false;
    for (const auto n : nth) listed = listed || n == call_number;
    if (!listed) return false;
  }
  for (const auto& [key, expected] : when) {
    const Value* actual = get(args, key);
    if (actual == nullptr || !(*actual == expected)) return false;
  }
  return true;
}

// If a kind is listed twice, the first entry wins, for example the delay of the first "late".
const FaultMode* FaultRule::find(FaultMode::Kind kind) const {
  for (const auto& mode : modes) {
    if (mode.kind == kind) return &mode;
  }
  return nullptr;
}

bool FaultRule::has(FaultMode::Kind kind) const { return find(kind) != nullptr; }

Result<FaultRule> parse_fault_rule(std::string function, const json& j) {
  FaultRule rule;
  rule.function = std::move(function);
  // Reads the name from the rule, because the parameter has already been moved from.
  const auto fail_here = [&](const ErrorReport& e) {
    return e.wrap("fault rule for " + rule.function);
  };
  const auto add_mode = [&](const json& m) -> Status {
    if (!m.is_string()) return ErrorReport("a fault mode must be a string");
    auto mode = parse_fault_mode(m.get_ref<const std::string&>());
    if (!mode) return mode.error();
    rule.modes.push_back(std::move(*mode));
    return {};
  };
  if (j.is_string()) {
    if (auto s = add_mode(j); !s) return fail_here(s.error());
    return rule;
  }
  if (!j.is_object()) return fail_here(ErrorReport("expected a mode string or an object"));
  for (const auto& [key, item] : j.items()) {
    if (key == "mode") {
      if (item.is_array()) {
        for (const auto& m : item) {
          if (auto s = add_mode(m); !s) return fail_here(s.error());
        }
      } else if (auto s = add_mode(item); !s) {
        return fail_here(s.error());
      }
    } else if (key == "patch") {
      auto patch = Patch::from_json(item);
      if (!patch) return fail_here(patch.error());
      rule.patch = std::move(*patch);
    } else if (key == "when") {
      if (!item.is_object()) return fail_here(ErrorReport("\"when\" must be an object"));
      auto when = value_from_json(item);
      // The converted value must itself be a Dict before dict() is used; error() is asked only of
      // a failed conversion.
      if (!when || when->kind() != Kind::Dict) {
        return fail_here(when ? ErrorReport("\"when\" must be an object") : when.error());
      }
      rule.when = std::move(when->dict());
    } else if (key == "nth") {
      // A single number is wrapped in a one-element array so that both forms share the loop.
      for (const auto& n : item.is_array() ? item : json::array({item})) {
        auto count = to_count(n);
        if (!count) return fail_here(count.error());
        rule.nth.push_back(*count);
      }
    } else {
      // Refusing unknown keys keeps a misspelt "nth" or "when" from yielding a rule that applies
      // to every call.
      return fail_here(ErrorReport("unknown key \"" + key + "\""));
    }
  }
  return rule;
}

namespace {

Result<std::pair<std::string, std::string>> split_option(std::string_view text) {
  const auto eq = text.find('=');
  // The first "=" splits, so "f=error:a=b" gives "f" and "error:a=b". An empty function name is
  // refused here; an empty value is left to the callers.
  if (eq == std::string_view::npos || eq == 0) {
    return ErrorReport("expected FUNCTION=VALUE: " + std::string(text));
  }
  return std::pair{std::string(text.substr(0, eq)), std::string(text.substr(eq + 1))};
}

}  // namespace

Result<FaultRule> parse_fault_option(std::string_view text) {
  auto parts = split_option(text);
  if (!parts) return parts.error();
  // The value becomes a JSON string and is not parsed as JSON, so this option can hold just one
  // mode and no "when" or "nth".
  return parse_fault_rule(parts->first, json(parts->second));
}

Result<FaultRule> parse_patch_option(std::string_view text) {
  auto parts = split_option(text);
  if (!parts) return parts.error();
  // With exceptions turned off, bad JSON comes back as a discarded value, which is tested next.
  json patch = json::parse(parts->second, nullptr, false);
  if (patch.is_discarded()) return ErrorReport("patch is not JSON: " + parts->second);
  return parse_fault_rule(parts->first, json{{"patch", std::move(patch)}});
}

}  // namespace vvv::sim
