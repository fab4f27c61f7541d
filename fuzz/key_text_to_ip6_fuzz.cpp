// Fuzzes key_text_to_ip6_text(), the display conversion of peers show and
// session show, with and without the address prefix.
//
// It must return text or an error report, never crash. Without the prefix a
// result is 39 characters of IPv6 text; with it, the result keeps the text
// up to and including the last "." before the key. Where the conversion
// succeeds and parse_public_key() reads the whole text as a key with an
// address in range, both give the same address.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "keys/ip6.h"
#include "keys/key_text_to_ip6.h"
#include "keys/public_key.h"

namespace {

bool is_ip6_text(std::string_view text) {
  if (text.size() != vvv::kIp6TextSize) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i % 5 == 4 ? c != ':' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vvv;
  const std::string_view text = fuzz::as_text(data, size);

  auto plain = key_text_to_ip6_text(text, false);
  if (plain) {
    FUZZ_CHECK(text.ends_with(".k"));
    FUZZ_CHECK(is_ip6_text(*plain));
    if (text.size() == kPublicKeyTextSize) {
      auto key = parse_public_key(text);
      if (key) {
        if (auto ip = ip6_from_key(*key)) FUZZ_CHECK(ip6_text(*ip) == *plain);
      }
    }
  } else {
    FUZZ_CHECK(!plain.error().message().empty());
  }

  auto prefixed = key_text_to_ip6_text(text, true);
  if (prefixed) {
    const std::string_view body = text.substr(0, text.size() - 2);
    const std::size_t dot = body.rfind('.');
    FUZZ_CHECK(dot != std::string_view::npos);
    FUZZ_CHECK(prefixed->size() == dot + 1 + kIp6TextSize);
    FUZZ_CHECK(std::string_view(*prefixed).substr(0, dot + 1) == text.substr(0, dot + 1));
    FUZZ_CHECK(is_ip6_text(std::string_view(*prefixed).substr(dot + 1)));
    auto alone = key_text_to_ip6_text(text.substr(dot + 1), false);
    FUZZ_CHECK(alone.ok() && std::string_view(*prefixed).substr(dot + 1) == *alone);
  }
  return 0;
}
