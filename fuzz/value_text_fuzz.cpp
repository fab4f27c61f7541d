// Fuzzes the value text parser with arbitrary text (as typed for cexec).
//
// parse_text() must return a value or an error report that names the line
// (" at line "), never crash. When it succeeds, the printed text is printable ASCII
// below the tilde (line feeds aside), parses back to the same value and
// prints the same again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bencode/text.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vvv;
  auto value = parse_text(fuzz::as_text(data, size));
  if (!value) {
    FUZZ_CHECK(value.error().message().find(" at line ") != std::string::npos);
    return 0;
  }
  const std::string text = text_of(*value);
  for (const char c : text) {
    FUZZ_CHECK(c == '\n' || (c >= 0x20 && c <= 0x7D));
  }
  auto again = parse_text(text);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(*again == *value);
  FUZZ_CHECK(text_of(*again) == text);
  return 0;
}
