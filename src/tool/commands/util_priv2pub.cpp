#include <fmt/format.h>

#include "base/utf8.h"
#include "keys/private_key.h"
#include "keys/public_key.h"
#include "tool/commands/commands.h"
#include "tool/commands/util.h"
#include "tool/output.h"

namespace vvv {

Result<std::string> priv2pub_output(const std::vector<std::string>& keys) {
  std::string out;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string& text = keys[i];
    const std::size_t length = utf8_length(text);
    // A rejected key is not echoed: a near miss is most of a secret key, and
    // error output ends up in terminals' scrollback and in logs.
    const std::string hidden =
        fmt::format("{} character{}, not shown", length, length == 1 ? "" : "s");
    if (length != PrivateKey::kHexSize) {
      return ErrorReport(fmt::format("argument {} [{}] is too {} to be a valid private key", i,
                                     hidden, length < PrivateKey::kHexSize ? "short" : "long"));
    }
    PublicKey public_key;
    {
      // The decoded private key lives only in this block and zeroes itself on leaving it.
      const auto private_key = private_key_from_hex(text);
      if (!private_key) {
        return ErrorReport(
            fmt::format("argument {} [{}] is not a valid hexadecimal string", i, hidden));
      }
      public_key = public_from_private(*private_key);
    }
    append_public_key_text(out, public_key);
    out += '\n';
  }
  return out;
}

Status run_util_priv2pub(const std::vector<std::string>& keys) {
  auto out = priv2pub_output(keys);
  if (!out) return std::move(out).error();
  write_stdout(*out);
  return {};
}

}  // namespace vvv
