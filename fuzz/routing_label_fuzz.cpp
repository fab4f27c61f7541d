// Fuzzes parse_routing_label() with arbitrary text (ping destinations and
// paths in switch-ping answers).
//
// It must return a label or a RoutingLabelError, never crash. A parsed
// label is not zero and prints as the input in lower case; the printed form
// of any non-zero label (its bits taken from the input) parses back to it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/routing_label.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vvv;
  const std::string_view text = fuzz::as_text(data, size);
  auto label = parse_routing_label(text);
  if (label) {
    FUZZ_CHECK(label->bits() != 0);
    const std::string printed = routing_label_text(*label);
    FUZZ_CHECK(printed.size() == text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
      FUZZ_CHECK(printed[i] == fuzz::lower_ascii(text[i]));
  } else {
    FUZZ_CHECK(!label.error().message().empty());
  }

  std::uint64_t bits = 0;
  std::memcpy(&bits, data, size < sizeof bits ? size : sizeof bits);
  const std::string printed = routing_label_text(RoutingLabel(bits));
  auto back = parse_routing_label(printed);
  if (bits == 0) {
    FUZZ_CHECK(!back && back.error().kind == RoutingLabelError::ZeroRoutingLabel);
  } else {
    FUZZ_CHECK(back.ok() && back->bits() == bits);
  }
  return 0;
}
