// Fuzzes parse_node_address() with arbitrary text (ping destinations and the
// "addr" of sessions).
//
// It must return an address or an error report, never crash. A parsed
// address prints as text that parses back to the same address, and that
// text is the input's start up to ".k" when the version had no leading
// zeros and the label was in lower case.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/node_address.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vvv;
  const std::string_view text = fuzz::as_text(data, size);
  auto address = parse_node_address(text);
  if (!address) {
    FUZZ_CHECK(!address.error().message().empty());
    return 0;
  }
  const std::string printed = node_address_text(*address);
  auto again = parse_node_address(printed);
  FUZZ_CHECK(again.ok() && *again == *address);
  FUZZ_CHECK(node_address_text(*again) == printed);
  // "v" + version + "." + 19 label characters + "." + 54 key characters.
  const std::size_t version_digits = printed.size() - 1 - 1 - 19 - 1 - 54;
  const bool canonical_version = text[1] != '0' || text[2] == '.';
  const std::string_view label = text.substr(1 + version_digits + 1, 19);
  const bool lower_label = label.find_first_of("ABCDEF") == std::string_view::npos;
  if (canonical_version && lower_label) FUZZ_CHECK(text.starts_with(printed));
  return 0;
}
