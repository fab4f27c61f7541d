/*
 * Turns decoded pages of function descriptions into Func records. parse_function_page() calls
 * parse_func() for each entry, which calls parse_arg() for each argument, and the first error ends
 * the walk and is passed up unchanged. Order across pages is left to sort_catalogue(), which the
 * caller runs after the last page.
 */
#include "admin/catalogue.h"

#include <algorithm>
#include <optional>

#include "base/utf8.h"

namespace vvv {
namespace {

// Inverts arg_type_name() by trying each type, so the spellings live in one place. The match is
// case-sensitive: "int" gives nullopt. A new ArgType must join this list, or its name is rejected.
std::optional<ArgType> arg_type_from_name(std::string_view name) {
  for (ArgType type : {ArgType::Int, ArgType::String, ArgType::List, ArgType::Dict}) {
    if (arg_type_name(type) == name) return type;
  }
  return std::nullopt;
}

Status check_utf8(std::string_view bytes) {
  if (utf8_error_index(bytes)) return utf8_error(bytes);
  return {};
}

Result<Arg> parse_arg(std::string_view func_name, std::string_view arg_name,
                      const Value& description) {
  // Checked first because the messages below quote the name; parse_func() has already checked
  // func_name.
  if (auto ok = check_utf8(arg_name); !ok) return std::move(ok).error();
  auto fields = description.as_dict();
  if (!fields) return std::move(fields).error();

  // Looked up before "required", so a description lacking both is reported as missing its type.
  // Entries other than these two are ignored.
  const Value* type_value = get(**fields, "type");
  if (type_value == nullptr) {
    return ErrorReport("Missing arg type in argument " + std::string(arg_name));
  }
  auto type_text = type_value->as_str();
  if (!type_text) return std::move(type_text).error();
  std::optional<ArgType> type = arg_type_from_name(*type_text);
  if (!type) {
    return ErrorReport("Function " + std::string(func_name) + " argument " + std::string(arg_name) +
                       ": invalid type " + std::string(*type_text))
        .caused_by("Unknown arg type " + std::string(*type_text));
  }

  const Value* required_value = get(**fields, "required");
  if (required_value == nullptr) {
    return ErrorReport("Missing arg required in argument " + std::string(arg_name));
  }
  auto required = required_value->as_int();
  if (!required) return std::move(required).error();
  // Any non-zero number means required, -1 and 7 included.
  return Arg{.name = std::string(arg_name), .required = *required != 0, .type = *type};
}

Result<Func> parse_func(std::string_view name, const Value& value) {
  if (auto ok = check_utf8(name); !ok) return std::move(ok).error();
  auto args = value.as_dict();
  if (!args) return std::move(args).error();

  Func func{.name = std::string(name), .args = {}};
  for (const auto& [arg_name, description] : **args) {
    auto arg = parse_arg(name, arg_name, description);
    if (!arg) return std::move(arg).error();
    func.args.push_back(std::move(*arg));
  }
  // When the flags differ, the required argument goes first whatever its name: a required "gamma"
  // precedes an optional "alpha".
  std::stable_sort(func.args.begin(), func.args.end(), [](const Arg& a, const Arg& b) {
    if (a.required != b.required) return a.required;
    return a.name < b.name;
  });
  return func;
}

}  // namespace

std::string_view arg_type_name(ArgType type) {
  switch (type) {
    case ArgType::Int:
      return "Int";
    case ArgType::String:
      return "String";
    case ArgType::List:
      return "List";
    case ArgType::Dict:
      return "Dict";
  }
  return "String";  // unreachable
}

Status parse_function_page(std::vector<Func>& catalogue, const Dict& page) {
  // A Dict's keys are in byte order already, as std::string compares them.
  std::vector<Func> added;
  added.reserve(page.size());
  for (const auto& [name, value] : page) {
    auto func = parse_func(name, value);
    if (!func) return std::move(func).error();
    added.push_back(std::move(*func));
  }
  // Reached only once the whole page has parsed: a failure at the third function drops the two
  // already in `added`. Names and argument lists are moved, not copied.
  catalogue.insert(catalogue.end(), std::make_move_iterator(added.begin()),
                   std::make_move_iterator(added.end()));
  return {};
}

void sort_catalogue(std::vector<Func>& catalogue) {
  // Compares names alone, so functions that share a name are ties and keep their page order, even
  // if their arguments differ.
  std::stable_sort(catalogue.begin(), catalogue.end(),
                   [](const Func& a, const Func& b) { return a.name < b.name; });
}

}  // namespace vvv
