// Fuzzes parse_public_key() with arbitrary text (keys from the daemon and
// from the command line).
//
// It must return a key or a KeyError, never crash, whatever the length or
// encoding of the text. When it succeeds, the key decodes from the first 52
// bytes of the text (lower-cased), its own text form parses back to it, and
// an address derived from it begins with 0xFC and prints as 39 characters.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "keys/ip6.h"
#include "keys/public_key.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vvv;
  const std::string_view text = fuzz::as_text(data, size);
  auto key = parse_public_key(text);
  if (!key) return 0;
  FUZZ_CHECK(text.size() >= kPublicKeyTextSize);
  const std::string printed = public_key_text(*key);
  FUZZ_CHECK(printed.size() == kPublicKeyTextSize);
  FUZZ_CHECK(printed.ends_with(".k"));
  for (std::size_t i = 0; i < 52; ++i) FUZZ_CHECK(printed[i] == fuzz::lower_ascii(text[i]));
  auto again = parse_public_key(printed);
  FUZZ_CHECK(again.ok() && *again == *key);
  auto ip = ip6_from_key(*key);
  if (ip) {
    FUZZ_CHECK(ip->bytes[0] == 0xFC);
    FUZZ_CHECK(ip6_text(*ip).size() == kIp6TextSize);
  }
  return 0;
}
