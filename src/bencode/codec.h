// The bencode codec of the admin wire format.
//
// encode() writes the canonical form (dict keys ascending, no leading zeros)
// by prepending into a Message; decode() reads exactly one value from the
// front of a Message and leaves any following bytes unread. The decoder is
// strict about number forms but accepts the whole int64 range, so everything
// the encoder writes decodes (i-9223372036854775808e included). It bounds
// nesting at depth 32 (the outermost value has depth 0), never reserves memory
// for a declared length before the bytes are there, and reports failures with
// fixed messages (for example "EOF reading list" caused by "EOF reading byte").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"
#include "bencode/value.h"
#include "bytes/message.h"

namespace vvv {

inline constexpr int kMaxDecodeDepth = 32;

// Prepends the bencode form of `value` to `out`. When the value is a Dict and
// pad_to > 1, zeros are inserted after the "d" (as leading zeros of the first
// key's length) so that out.size() becomes a multiple of pad_to. An empty
// Dict has no key to carry the zeros and is never padded.
void encode(Message& out, const Value& value, std::size_t pad_to = 0);

// Reads one value from the front of `in`.
Result<Value> decode(Message& in);

// Conveniences over a contiguous byte string.
std::string encode_to_bytes(const Value& value);
Result<Value> decode_bytes(std::string_view bytes);

}  // namespace vvv
