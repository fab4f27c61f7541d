/*
 * Turns public key texts into lines pairing each with its IPv6 address, gathered in one string so
 * that a bad key ends the run with an error before anything is printed.
 */
#include <fmt/format.h>

#include "base/utf8.h"
#include "keys/key_text_to_ip6.h"
#include "keys/public_key.h"
#include "tool/commands/commands.h"
#include "tool/commands/util.h"
#include "tool/output.h"

namespace vvv {

Result<std::string> key2ip6_output(const std::vector<std::string>& keys) {
  std::string out;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string& key = keys[i];
    // Counted in characters, so a 54-character key holding a two-byte letter passes here and is
    // refused by the conversion below.
    const std::size_t length = utf8_length(key);
    if (length != kPublicKeyTextSize) {
      return ErrorReport(fmt::format("argument {} [{}] is too {} to be a valid public key", i, key,
                                     length < kPublicKeyTextSize ? "short" : "long"));
    }
    auto ip6 = key_text_to_ip6_text(key, false);
    if (!ip6)
      return ErrorReport(fmt::format("argument {} [{}]: {}", i, key, ip6.error().message()));
    out += key;
    out += ' ';
    out += *ip6;
    out += '\n';
  }
  return out;
}

Status run_util_key2ip6(const std::vector<std::string>& keys) {
  auto out = key2ip6_output(keys);
  if (!out) return std::move(out).error();
  write_stdout(*out);
  return {};
}

}  // namespace vvv
