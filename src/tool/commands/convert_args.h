// The typed argument Dict of a cexec call, built from --name=value texts.
//
// Each text must begin with "--" and hold a "=" after those two bytes; the
// name is what lies between "--" and the first "=" (it may be empty), the
// value everything after it (further "=" included). Checks, in this order,
// and the first failure is the result:
//   1. in command-line order, per text: the syntax ("unexpected argument
//      <text>"), then repetition ("repeated argument <n> (--<n>=<later value>)");
//   2. the function's arguments in catalogue order: the first absent required
//      one ("missing required argument --<n>=<<Type>>");
//   3. the given arguments in ascending byte order of name: one the function
//      lacks ("argument <n> (--<n>=<v>) is not expected"), a value that does
//      not parse (the text parser's error, unchanged) or parses to another
//      kind ("argument <n> (--<n>=<v>) is the wrong type, expected <Type> got
//      <Kind>").
// String values are taken byte for byte as typed; Int, List and Dict values
// are read with parse_text(), whose reading stops after the first value
// ("5x" is 5).
#pragma once

#include <string>
#include <vector>

#include "admin/catalogue.h"
#include "base/result.h"
#include "bencode/value.h"

namespace vvv {

Result<Dict> convert_args(const Func& func, const std::vector<std::string>& args);

}  // namespace vvv
