// Display conversion of a key text to the IPv6 text of its address.
//
// Unlike parse_public_key + ip6_from_key, this checks neither the key
// pattern nor the 0xFC rule: it decodes whatever stands before ".k" and
// prints the address it hashes to. Used where keys are only shown.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace vvv {

// `text` must end with ".k". Without `prefix` everything before ".k" is the
// key; with `prefix` the key is what follows the last "." before ".k", and
// the result keeps what precedes that dot: "v21.0000.0000.0260.0027.<key>.k"
// becomes "v21.0000.0000.0260.0027.<ip6>". Failures (no causes):
//   "invalid key format: missing \".k\" suffix"
//   "expected prefix before key"
//   "invalid key format: " + the key_base32 failure, e.g. "invalid symbol at 10"
Result<std::string> key_text_to_ip6_text(std::string_view text, bool prefix);

}  // namespace vvv
