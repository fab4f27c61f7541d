#include <sodium.h>

#include <span>

#include "keys/ip6.h"
#include "keys/key_pair.h"
#include "keys/public_key.h"
#include "keys/sodium.h"
#include "tool/commands/commands.h"
#include "tool/commands/util.h"
#include "tool/output.h"

namespace vvv {

Result<std::string> keygen_output() {
  if (!sodium_ready()) return ErrorReport("failed to initialize sodium library");
  const KeyPair pair = generate_key_pair();  // zeroes its private key when it goes

  // Reserved at full size up front: growing would leave a copy of the
  // private key in the released buffer.
  constexpr std::size_t kLineSize =
      PrivateKey::kHexSize + 1 + kPublicKeyTextSize + 1 + kIp6TextSize + 1;
  std::string out;
  out.reserve(kLineSize);
  out.resize(PrivateKey::kHexSize);
  pair.private_key.write_hex(std::span<char, PrivateKey::kHexSize>(out.data(), out.size()));
  out += ' ';
  append_public_key_text(out, pair.public_key);
  out += ' ';
  append_ip6_text(out, std::span(pair.digest).first<Ip6::kSize>());
  out += '\n';
  return out;
}

Status run_util_keygen() {
  auto out = keygen_output();
  if (!out) return std::move(out).error();
  write_stdout(*out);
  sodium_memzero(out->data(), out->size());
  return {};
}

}  // namespace vvv
