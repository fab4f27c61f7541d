// Value: the bencode value that every admin request and answer is made of.
//
// A tagged union of four kinds, in this order: String (any bytes), Dict
// (byte-string keys kept in ascending unsigned-byte order; a repeated key's
// later value replaces the earlier one when the decoder or the text parser
// reads it, and insert_or_assign and operator[] replace too, while emplace and
// try_emplace keep the present value, as with std::map), Int (signed 64-bit)
// and List. A Value owns everything inside it: a tree, no sharing, no cycles.
//
// The typed views fail with the program's fixed vocabulary, which commands
// pass on to the user unchanged: "Incorrect type", "Number out of range",
// "Unable to parse as utf8" (with the UTF-8 error as its cause) and
// "Missing entry <key>". No view changes the value it examines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "bencode/dict.h"

namespace vvv {

class Value;
using List = std::vector<Value>;
// A sorted flat map; keys compare as unsigned bytes, the bencode key order.
using Dict = BasicDict<Value>;

// g++ 12 reports scoped enumerators as shadowing the type aliases above,
// although Kind::Dict and Dict never collide.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class Kind { String, Dict, Int, List };
#pragma GCC diagnostic pop

class Value {
 public:
  Value() : data_(std::string()) {}
  Value(std::string bytes) : data_(std::move(bytes)) {}         // NOLINT
  Value(std::string_view bytes) : data_(std::string(bytes)) {}  // NOLINT
  Value(const char* text) : data_(std::string(text)) {}         // NOLINT
  Value(std::int64_t n) : data_(n) {}                           // NOLINT
  Value(int n) : data_(std::int64_t{n}) {}                      // NOLINT
  Value(unsigned n) : data_(std::int64_t{n}) {}                 // NOLINT
  Value(List list) : data_(std::move(list)) {}                  // NOLINT
  Value(Dict dict) : data_(std::move(dict)) {}                  // NOLINT

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  // "String", "Dict", "Int" or "List".
  std::string_view kind_name() const;

  // Typed views.
  Result<std::string_view> as_bytes() const;  // "Incorrect type"
  Result<std::string_view> as_str() const;    // + "Unable to parse as utf8"
  Result<std::string> to_string() const;      // owned copy of as_str()
  Result<std::int64_t> as_int() const;        // "Incorrect type"
  Result<std::uint32_t> as_u32() const;       // + "Number out of range"
  Result<const List*> as_list() const;        // "Incorrect type"
  Result<const Dict*> as_dict() const;        // "Incorrect type"
  // Takes the map out; the value is left an empty String either way.
  Result<Dict> into_dict() &&;

  // Unchecked access for code that has already tested kind().
  const std::string& bytes() const { return std::get<0>(data_); }
  const Dict& dict() const { return std::get<1>(data_); }
  std::int64_t integer() const { return std::get<2>(data_); }
  const List& list() const { return std::get<3>(data_); }
  Dict& dict() { return std::get<1>(data_); }
  List& list() { return std::get<3>(data_); }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  std::variant<std::string, Dict, std::int64_t, List> data_;
};

// The display name of a kind: "String", "Dict", "Int", "List".
std::string_view kind_name(Kind kind);

// Dict operations; keys are compared as their UTF-8 bytes.
const Value* get(const Dict& dict, std::string_view key);  // nullptr when absent
bool has(const Dict& dict, std::string_view key);

// get_entry: "Missing entry <key>" when absent, else the conversion's failure.
Result<std::string> get_entry_text(const Dict& dict, std::string_view key);        // to_string
Result<std::uint32_t> get_entry_u32(const Dict& dict, std::string_view key);       // as_u32
Result<std::int64_t> get_entry_int(const Dict& dict, std::string_view key);        // as_int
Result<std::string_view> get_entry_bytes(const Dict& dict, std::string_view key);  // as_bytes
Result<const Dict*> get_entry_dict(const Dict& dict, std::string_view key);        // as_dict
// get_entry_opt: nothing when absent; a present value of the wrong kind fails.
Result<std::optional<std::string>> get_entry_opt_text(const Dict& dict, std::string_view key);

// The failure "Missing entry <key>".
ErrorReport missing_entry(std::string_view key);

}  // namespace vvv
