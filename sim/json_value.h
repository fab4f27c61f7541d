// Conversions between scenario JSON and bencode values, and answer patches.
//
// JSON form of a value: a JSON string is a byte string of its UTF-8 bytes; an
// object with the single key "hex" and a string value is a byte string given
// in hexadecimal ({"hex": "0214"}); an integer (within signed 64 bits) is an
// Int, true/false are Int 1/0; an array is a List; any other object is a
// Dict. Fractions, null and out-of-range integers are refused.
//
// The reverse direction (for the request log) writes byte strings that are
// valid UTF-8 as JSON strings and others as {"hex": "..."}. It is meant for
// reading, not for reading back: a Dict whose only key is "hex" holding a
// string looks like a hex byte string, and Dict keys that are not UTF-8 are
// written with U+FFFD in place of their bad bytes.
//
// A Patch is a JSON merge patch over an answer Dict: an object (other than a
// hex object) merges key by key into a Dict (turning a non-Dict into one), a
// null deletes the key, anything else replaces the entry with that value.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "bencode/value.h"

namespace vvv::sim {

Result<Value> value_from_json(const nlohmann::json& json);
nlohmann::json json_from_value(const Value& value);
// A byte string as JSON: a string when it is UTF-8, else {"hex": ...}.
nlohmann::json json_from_bytes(std::string_view bytes);

class Patch {
 public:
  static Result<Patch> from_json(const nlohmann::json& json);

  // Applies the patch to `target` in place.
  void apply(Value& target) const;

 private:
  enum class Op { Delete, Set, Merge };
  Op op_ = Op::Merge;
  Value value_;                                         // for Set
  std::vector<std::pair<std::string, Patch>> members_;  // for Merge
};

}  // namespace vvv::sim
