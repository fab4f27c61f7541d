// The text form in which values are shown to and read from the user.
//
// print_text() writes indented, always-ASCII text (two spaces per level,
// bytes outside 0x20..0x7D and the characters " and \ escaped as \xHH).
// parse_text() reads the value the text starts with, accepting // and /* */
// comments; its failures carry " at line N". Its input comes from the
// command line, so nesting is bounded: a value deeper than kMaxTextDepth (the
// outermost value has depth 0) fails with "Exceeded nesting depth limit".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"
#include "bencode/value.h"
#include "bytes/message.h"

namespace vvv {

// Prepends the text of `value` printed at nesting depth `depth` to `out`.
// No newline follows.
void print_text(Message& out, const Value& value, std::size_t depth = 0);
// The text of `value` at depth 0 as a string.
std::string text_of(const Value& value);

inline constexpr std::size_t kMaxTextDepth = 1000;

Result<Value> parse_text(std::string_view text);

}  // namespace vvv
