/*
 * Turns a Value into the one type a caller expects, or into a failure report. The const views test
 * kind() before using the unchecked accessors, which would throw on the wrong alternative. The
 * get_entry functions first look the key up with get(), then hand the entry to one view and pass
 * its failure on unchanged. Views and pointers returned from here refer into the Value or Dict,
 * which must outlive them.
 */
#include "bencode/value.h"

#include <limits>
#include <utility>

#include "base/utf8.h"

namespace vvv {
namespace {

ErrorReport incorrect_type() { return ErrorReport("Incorrect type"); }

}  // namespace

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::String:
      return "String";
    case Kind::Dict:
      return "Dict";
    case Kind::Int:
      return "Int";
    case Kind::List:
      return "List";
  }
  // Reached only by a Kind outside the four enumerators. Leaving out a default label lets the
  // compiler warn when a new one is not handled.
  return "?";
}

// The qualifier is needed: inside the class the bare name finds this member, which takes no
// argument.
std::string_view Value::kind_name() const { return vvv::kind_name(kind()); }

Result<std::string_view> Value::as_bytes() const {
  if (kind() != Kind::String) return incorrect_type();
  return std::string_view(bytes());
}

Result<std::string_view> Value::as_str() const {
  if (kind() != Kind::String) return incorrect_type();
  const std::string& b = bytes();
  if (utf8_error_index(b)) return ErrorReport("Unable to parse as utf8").caused_by(utf8_error(b));
  return std::string_view(b);
}

Result<std::string> Value::to_string() const {
  auto text = as_str();
  if (!text) return std::move(text).error();
  return std::string(*text);
}

Result<std::int64_t> Value::as_int() const {
  if (kind() != Kind::Int) return incorrect_type();
  return integer();
}

Result<std::uint32_t> Value::as_u32() const {
  if (kind() != Kind::Int) return incorrect_type();
  const std::int64_t n = integer();
  // Tested at 64 bits before narrowing, since the cast alone would turn 4294967296 into 0 and -1
  // into 4294967295.
  if (n < 0 || n > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) {
    return ErrorReport("Number out of range");
  }
  return static_cast<std::uint32_t>(n);
}

Result<const List*> Value::as_list() const {
  if (kind() != Kind::List) return incorrect_type();
  return &list();
}

Result<const Dict*> Value::as_dict() const {
  if (kind() != Kind::Dict) return incorrect_type();
  return &dict();
}

Result<Dict> Value::into_dict() && {
  // Emptied before the kind is tested, so a failed call consumes the value too. The index test
  // below relies on Kind listing its enumerators in the order of the variant's alternatives.
  auto taken = std::exchange(data_, std::string());
  if (taken.index() != static_cast<std::size_t>(Kind::Dict)) return incorrect_type();
  return std::move(std::get<Dict>(taken));
}

// The pointer leads to the entry inside the dict; inserting or erasing can move entries, so finish
// with it first.
const Value* get(const Dict& dict, std::string_view key) {
  auto it = dict.find(key);
  return it == dict.end() ? nullptr : &it->second;
}

bool has(const Dict& dict, std::string_view key) { return dict.find(key) != dict.end(); }

ErrorReport missing_entry(std::string_view key) {
  return ErrorReport("Missing entry " + std::string(key));
}

// Absence is tested first, so a missing key is named in the failure, while a wrong kind is
// reported without the key.
Result<std::string> get_entry_text(const Dict& dict, std::string_view key) {
  const Value* v = get(dict, key);
  if (v == nullptr) return missing_entry(key);
  return v->to_string();
}

Result<std::uint32_t> get_entry_u32(const Dict& dict, std::string_view key) {
  const Value* v = get(dict, key);
  if (v == nullptr) return missing_entry(key);
  return v->as_u32();
}

Result<std::int64_t> get_entry_int(const Dict& dict, std::string_view key) {
  const Value* v = get(dict, key);
  if (v == nullptr) return missing_entry(key);
  return v->as_int();
}

Result<std::string_view> get_entry_bytes(const Dict& dict, std::string_view key) {
  const Value* v = get(dict, key);
  if (v == nullptr) return missing_entry(key);
  return v->as_bytes();
}

Result<const Dict*> get_entry_dict(const Dict& dict, std::string_view key) {
  const Value* v = get(dict, key);
  if (v == nullptr) return missing_entry(key);
  return v->as_dict();
}

Result<std::optional<std::string>> get_entry_opt_text(const Dict& dict, std::string_view key) {
  const Value* v = get(dict, key);
  // Absence is a success holding an empty optional, so callers test the Result first and the
  // optional second.
  if (v == nullptr) return std::optional<std::string>();
  auto text = v->to_string();
  if (!text) return std::move(text).error();
  return std::optional<std::string>(*std::move(text));
}

}  // namespace vvv
