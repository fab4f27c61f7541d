// The key utility commands (util key2ip6, util priv2pub, util keygen) as
// pure functions that return the whole text to print, or the command's
// error (a message without causes). The run_util_* entries of commands.h
// write that text with write_stdout() only when every argument succeeded.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace vvv {

// One line per key text, in order: the text as typed, a blank, its IPv6 text.
Result<std::string> key2ip6_output(const std::vector<std::string>& keys);

// One line per private key text, in order: the public key text.
Result<std::string> priv2pub_output(const std::vector<std::string>& keys);

// One line: private key hex, blank, public key text, blank, IPv6 text. The
// text holds a secret: the caller overwrites it with zeros after use. Its
// buffer is allocated once at full size, so no stale copy is left behind.
Result<std::string> keygen_output();

}  // namespace vvv
