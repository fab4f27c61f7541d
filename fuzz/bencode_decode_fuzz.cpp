// Fuzzes the bencode decoder with arbitrary datagrams.
//
// Whatever the input, decode() must return a value or an error report with
// a message, never crash, hang or read out of bounds. When it succeeds:
// the canonical encoding of the value decodes to the same value and encodes
// to the same bytes again, and the value padded as the encoder pads outer
// dicts decodes to the same value with nothing left over.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bencode/codec.h"
#include "bytes/message.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vvv;
  Message in;
  in.push(fuzz::as_text(data, size));
  auto value = decode(in);
  if (!value) {
    FUZZ_CHECK(!value.error().message().empty());
    return 0;
  }
  const std::string canonical = encode_to_bytes(*value);
  auto again = decode_bytes(canonical);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(*again == *value);
  FUZZ_CHECK(encode_to_bytes(*again) == canonical);

  const std::size_t pad_to = size % 61;
  Message padded;
  encode(padded, *value, pad_to);
  if (pad_to > 1 && value->kind() == Kind::Dict && !value->dict().empty()) {
    FUZZ_CHECK(padded.size() % pad_to == 0);
  }
  auto unpadded = decode(padded);
  FUZZ_CHECK(unpadded.ok());
  FUZZ_CHECK(*unpadded == *value);
  FUZZ_CHECK(padded.empty());
  return 0;
}
