// UTF-8 helpers shared by every layer that turns received bytes into text.
//
// Validation follows the Unicode definition of well-formed UTF-8: overlong
// forms, surrogates (U+D800..U+DFFF), code points above U+10FFFF and
// truncated sequences are invalid.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/error_report.h"

namespace vvv {

// Index of the first byte that does not start a well-formed sequence, or
// nothing when all of `bytes` is well-formed UTF-8.
std::optional<std::size_t> utf8_error_index(std::string_view bytes);

// The report describing why `bytes` is not UTF-8 ("invalid utf-8 sequence
// starting at byte N"); call only when utf8_error_index() found an error.
ErrorReport utf8_error(std::string_view bytes);

// `bytes` with every ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Number of Unicode scalar values in well-formed UTF-8 text. Ill-formed
// sequences count one per replacement character utf8_lossy() would write.
std::size_t utf8_length(std::string_view text);

}  // namespace vvv
