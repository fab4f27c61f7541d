// The payload of a ping: the bytes sent with every ping of one command and
// expected back unchanged, built once from --pattern and --length:
//   pattern and length: the decoded pattern repeated end to end and cut to
//                       exactly `length` bytes (the pattern may not be
//                       longer than `length`; an empty pattern cannot fill a
//                       non-zero length and is refused);
//   pattern alone:      the decoded pattern;
//   length alone:       `length` random bytes (from a generator seeded by the
//                       operating system);
//   neither:            empty (no payload is sent).
// Also the hexadecimal codec of patterns and of the mismatch lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vvv {

// Decodes hexadecimal digits of either case, two per byte. Fails with
// "Odd number of digits" (checked first) or "Invalid character <c> at
// position <byte index>" for the first character that is not a digit.
Result<std::string> decode_hex(std::string_view text);

// Two lower-case hexadecimal digits per byte.
std::string encode_hex(std::string_view bytes);

// The payload, as described above. A pattern that does not decode fails
// with "Invalid hex pattern" and the decoding error as cause.
Result<std::string> build_payload(const std::optional<std::string>& pattern,
                                  std::optional<std::uint16_t> length);

// `length` bytes from a generator seeded by the operating system.
std::string random_bytes(std::size_t length);

}  // namespace vvv
