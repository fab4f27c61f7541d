// The daemon's function catalogue and the types of function arguments.
//
// "Admin_availableFunctions" answers, page by page, with a Dict mapping each
// function name to a Dict of argument descriptions ({"type": <type name>,
// "required": <Int, 0 = optional>}). parse_function_page() turns one page into
// `Func` records appended to the catalogue; once every page is in,
// sort_catalogue() puts it in order of name in byte order. The sort is
// stable: a name delivered twice is kept twice, the earlier first. Within a
// function, required arguments come first, then optional ones, each group by
// name in byte order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "bencode/value.h"

namespace vvv {

// The type of an argument; each display name equals the Value kind name
// (kind_name()) of the values it accepts.
// The enumerators share their names with the Value kinds on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class ArgType { Int, String, List, Dict };
#pragma GCC diagnostic pop

// "Int", "String", "List" or "Dict".
std::string_view arg_type_name(ArgType type);

struct Arg {
  std::string name;
  bool required = false;
  ArgType type = ArgType::String;

  friend bool operator==(const Arg&, const Arg&) = default;
};

struct Func {
  std::string name;
  std::vector<Arg> args;

  friend bool operator==(const Func&, const Func&) = default;
};

// Appends the functions of one non-empty "availableFunctions" page to
// `catalogue`, in name order. On failure `catalogue` is left unchanged. The
// failures: a name that is not UTF-8 (the UTF-8 error); a function value,
// description, "type" or "required" of the wrong kind ("Incorrect type");
// "type" not UTF-8 ("Unable to parse as utf8"); "Missing arg type in argument
// <arg>"; "Function <f> argument <arg>: invalid type <t>" caused by "Unknown
// arg type <t>"; "Missing arg required in argument <arg>".
Status parse_function_page(std::vector<Func>& catalogue, const Dict& page);

// Sorts a catalogue read page by page by name, stably: among equal names,
// the one from the earlier page first. One sort of the whole, so that a
// daemon sending many pages cannot make loading quadratic.
void sort_catalogue(std::vector<Func>& catalogue);

}  // namespace vvv
