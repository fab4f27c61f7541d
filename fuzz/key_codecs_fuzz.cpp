// Fuzzes the two key text codecs: key_base32 (any length) and the
// hexadecimal private-key reader.
//
// Neither may crash. key_base32: a text that decodes has an accepted length,
// yields floor(5n/8) bytes, and encodes back to itself in lower case; a
// refusal names a position inside the text. Private keys: a text that
// decodes is 64 hexadecimal digits and is written back as itself in lower
// case.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "keys/base32.h"
#include "keys/private_key.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vvv;
  const std::string_view text = fuzz::as_text(data, size);

  auto bytes = key_base32_decode(text);
  if (bytes) {
    FUZZ_CHECK(bytes->size() == key_base32_decoded_size(text.size()));
    const std::string encoded = key_base32_encode(*bytes);
    FUZZ_CHECK(encoded.size() == text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      FUZZ_CHECK(encoded[i] == fuzz::lower_ascii(text[i]));
    }
  } else {
    FUZZ_CHECK(bytes.error().position < text.size());
  }

  auto key = private_key_from_hex(text);
  if (key) {
    FUZZ_CHECK(text.size() == PrivateKey::kHexSize);
    std::array<char, PrivateKey::kHexSize> hex{};
    key->write_hex(hex);
    for (std::size_t i = 0; i < hex.size(); ++i) FUZZ_CHECK(hex[i] == fuzz::lower_ascii(text[i]));
  }
  return 0;
}
