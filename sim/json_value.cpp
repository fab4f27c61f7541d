/*
 * Converts JSON to bencode values and back, and builds and applies merge patches. value_from_json
 * and Patch::from_json recurse and stop at the first bad item, and the objects around it add their
 * key to the error on its way up. A null is an error as a value but a deletion in a patch, so
 * Patch::from_json looks at the JSON itself before handing plain values to value_from_json.
 */
#include "json_value.h"

#include <limits>

#include "addressing.h"
#include "base/utf8.h"

namespace vvv::sim {
namespace {

using nlohmann::json;

// contains must be tested before j["hex"], because indexing a const json with an absent key is
// undefined.
bool is_hex_object(const json& j) {
  return j.is_object() && j.size() == 1 && j.contains("hex") && j["hex"].is_string();
}

}  // namespace

Result<Value> value_from_json(const json& j) {
  switch (j.type()) {
    case json::value_t::string:
      return Value(j.get_ref<const std::string&>());
    case json::value_t::boolean:
      return Value(j.get<bool>() ? 1 : 0);
    case json::value_t::number_integer:
      return Value(j.get<std::int64_t>());
    // The parser gives non-negative integers this type, so 7 lands here and -7 in the case above.
    // 9223372036854775807 still fits; one more is refused, since the cast would make it negative.
    case json::value_t::number_unsigned: {
      const auto n = j.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return ErrorReport("integer out of the signed 64-bit range: " + j.dump());
      }
      return Value(static_cast<std::int64_t>(n));
    }
    case json::value_t::array: {
      List list;
      for (const auto& item : j) {
        auto v = value_from_json(item);
        if (!v) return v.error();
        list.push_back(std::move(*v));
      }
      return Value(std::move(list));
    }
    case json::value_t::object: {
      if (is_hex_object(j)) {
        auto bytes = hex_decode(j["hex"].get_ref<const std::string&>());
        if (!bytes) return ErrorReport("invalid hex string: " + j["hex"].dump());
        return Value(std::move(*bytes));
      }
      Dict dict;
      for (const auto& [key, item] : j.items()) {
        auto v = value_from_json(item);
        if (!v) return v.error().wrap("in entry \"" + key + "\"");
        dict[key] = std::move(*v);
      }
      return Value(std::move(dict));
    }
    // Null and fractions end up here.
    default:
      return ErrorReport("no bencode form for JSON value " + j.dump());
  }
}

json json_from_bytes(std::string_view bytes) {
  if (!utf8_error_index(bytes)) return json(std::string(bytes));
  return json{{"hex", hex_encode(bytes)}};
}

json json_from_value(const Value& value) {
  switch (value.kind()) {
    case Kind::String:
      return json_from_bytes(value.bytes());
    case Kind::Int:
      return json(value.integer());
    case Kind::List: {
      json out = json::array();
      for (const auto& item : value.list()) out.push_back(json_from_value(item));
      return out;
    }
    case Kind::Dict: {
      json out = json::object();
      // JSON keys are text: a key that is not UTF-8 is shown with U+FFFD.
      for (const auto& [key, item] : value.dict()) out[utf8_lossy(key)] = json_from_value(item);
      return out;
    }
  }
  return json();
}

Result<Patch> Patch::from_json(const json& j) {
  Patch patch;
  if (j.is_null()) {
    patch.op_ = Op::Delete;
    return patch;
  }
  // The hex form has to be excluded, or {"hex": "0214"} would merge an entry named "hex" instead
  // of setting two bytes.
  if (j.is_object() && !is_hex_object(j)) {
    patch.op_ = Op::Merge;
    for (const auto& [key, item] : j.items()) {
      auto member = from_json(item);
      if (!member) return member.error().wrap("in patch entry \"" + key + "\"");
      patch.members_.emplace_back(key, std::move(*member));
    }
    return patch;
  }
  auto value = value_from_json(j);
  if (!value) return value.error();
  patch.op_ = Op::Set;
  patch.value_ = std::move(*value);
  return patch;
}

void Patch::apply(Value& target) const {
  switch (op_) {
    case Op::Delete:  // only meaningful for members; the root is left alone
      return;
    case Op::Set:
      target = value_;
      return;
    case Op::Merge:
      if (target.kind() != Kind::Dict) target = Value(Dict{});
      for (const auto& [key, member] : members_) {
        Dict& dict = target.dict();
        // Erasing needs the enclosing Dict, so the parent does it; the member's own apply would
        // change nothing.
        if (member.op_ == Op::Delete) {
          dict.erase(key);
        } else {
          // dict[key] creates a missing entry, which gives a Set or a nested Merge something to
          // write into.
          member.apply(dict[key]);
        }
      }
      return;
  }
}

}  // namespace vvv::sim
