#include "bencode/codec.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "bencode/byte_char.h"

namespace vvv {
namespace {

// ---- Encoding: every value is written last byte first with Message::push.

// Writes the decimal digits of `magnitude` (with a leading '-' when
// `negative`) between `head` and `tail` in one push.
void push_number(Message& out, char head, bool negative, std::uint64_t magnitude, char tail) {
  char buf[24];  // head, '-', up to 20 digits, tail
  char* const end = buf + sizeof buf;
  char* p = end;
  if (tail != '\0') *--p = tail;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--p = '-';
  if (head != '\0') *--p = head;
  out.push(std::string_view(p, static_cast<std::size_t>(end - p)));
}

void encode_string(Message& out, std::string_view bytes) {
  out.push(bytes);
  push_number(out, '\0', false, bytes.size(), ':');
}

void push_zeros(Message& out, std::size_t n) {
  static constexpr char kZeros[64] = {
      '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0',
      '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0',
      '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0',
      '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
  while (n > 0) {
    const std::size_t k = n < sizeof kZeros ? n : sizeof kZeros;
    out.push(std::string_view(kZeros, k));
    n -= k;
  }
}

void encode_value(Message& out, const Value& value, std::size_t pad_to) {
  switch (value.kind()) {
    case Kind::String:
      encode_string(out, value.bytes());
      return;
    case Kind::Int: {
      const std::int64_t n = value.integer();
      // Unsigned negation gives the magnitude of INT64_MIN without overflow.
      const std::uint64_t magnitude =
          n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
      push_number(out, 'i', n < 0, magnitude, 'e');
      return;
    }
    case Kind::List: {
      out.push("e");
      const List& list = value.list();
      for (auto it = list.rbegin(); it != list.rend(); ++it) encode_value(out, *it, 0);
      out.push("l");
      return;
    }
    case Kind::Dict: {
      out.push("e");
      const Dict& dict = value.dict();
      for (auto it = dict.rbegin(); it != dict.rend(); ++it) {
        encode_value(out, it->second, 0);
        encode_string(out, it->first);
      }
      // The zeros read as leading zeros of the first key's length, so an
      // empty dict (no key to carry them) is never padded.
      if (pad_to > 1 && !dict.empty()) {
        const std::size_t total = out.size() + 1;  // with the "d" still to come
        push_zeros(out, (pad_to - total % pad_to) % pad_to);
      }
      out.push("d");
      return;
    }
  }
}

// ---- Decoding.

ErrorReport eof_byte() { return ErrorReport("EOF reading byte"); }
ErrorReport eof_in(const char* what) { return ErrorReport(what).caused_by(eof_byte()); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

class Decoder {
 public:
  explicit Decoder(Message& in) : in_(in) {}

  Result<Value> value(char first) {
    if (depth_ > kMaxDecodeDepth) return ErrorReport("Exceeded nesting depth limit");
    ++depth_;
    Result<Value> result = by_first_byte(first);
    --depth_;
    return result;
  }

 private:
  Result<Value> by_first_byte(char first) {
    switch (first) {
      case 'd':
        return dict();
      case 'i':
        return integer();
      case 'l':
        return list();
      default:
        if (is_digit(first)) {
          std::string bytes;
          if (auto st = string(first, false, bytes); !st) return std::move(st).error();
          return Value(std::move(bytes));
        }
        return ErrorReport("Unexpected character in message: " + byte_char(first));
    }
  }

  Result<Value> dict() {
    // Leading zeros in the first key's length are padding, allowed only for
    // the outermost value (the depth counter already counts this dict).
    bool allow_padding = depth_ == 1;
    Dict map;
    for (;;) {
      char c;
      if (!in_.pop_byte(c)) return eof_in("EOF reading dict");
      if (c == 'e') return Value(std::move(map));
      std::string key;
      if (auto st = string(c, allow_padding, key); !st) return std::move(st).error();
      allow_padding = false;
      if (!in_.pop_byte(c)) return eof_byte();
      Result<Value> entry = value(c);
      if (!entry) return std::move(entry).error();
      map.insert_or_assign(map.end(), std::move(key), *std::move(entry));
    }
  }

  Result<Value> list() {
    List items;
    for (;;) {
      char c;
      if (!in_.pop_byte(c)) return eof_in("EOF reading list");
      if (c == 'e') return Value(std::move(items));
      Result<Value> item = value(c);
      if (!item) return std::move(item).error();
      items.push_back(*std::move(item));
    }
  }

  Result<Value> integer() {
    char c;
    if (!in_.pop_byte(c)) return eof_in("EOF reading int");
    const bool negative = c == '-';
    if (negative && !in_.pop_byte(c)) return eof_in("EOF reading negative int");
    if (c == 'e') return ErrorReport("Integers must have a body");
    // The magnitude of the smallest int64 is one above the largest.
    const std::uint64_t limit =
        std::uint64_t{std::numeric_limits<std::int64_t>::max()} + (negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    while (c != 'e') {
      if (!is_digit(c)) return ErrorReport("Invalid character in integer: " + byte_char(c));
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (magnitude > (limit - digit) / 10) return ErrorReport("Integer overflow");
      magnitude = magnitude * 10 + digit;
      if (!in_.pop_byte(c)) return eof_byte();
      if (magnitude == 0 && c != 'e') return ErrorReport("Leading zeros are illegal");
    }
    if (negative && magnitude == 0) return ErrorReport("Negative zero is illegal");
    if (!negative) return Value(static_cast<std::int64_t>(magnitude));
    // 0 - magnitude wraps to the two's-complement value, INT64_MIN included.
    return Value(static_cast<std::int64_t>(0 - magnitude));
  }

  // A string or dict key whose first byte `c` has been read.
  Status string(char c, bool allow_leading_zeros, std::string& out) {
    std::uint64_t length = 0;
    while (c != ':') {
      if (!is_digit(c)) return ErrorReport("Invalid character in string length: " + byte_char(c));
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (length > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        return ErrorReport("String length overflow");
      }
      length = length * 10 + digit;
      if (!in_.pop_byte(c)) return eof_in("EOF reading string len");
      if (length == 0 && c != ':' && !allow_leading_zeros) {
        return ErrorReport("Leading zeros not allowed in string length");
      }
    }
    // Check the length against what is there before allocating for it.
    if (length > in_.size()) return ErrorReport("EOF reading string content");
    out.resize(static_cast<std::size_t>(length));
    in_.read_exact(out.data(), out.size());
    return {};
  }

  Message& in_;
  int depth_ = 0;
};

}  // namespace

void encode(Message& out, const Value& value, std::size_t pad_to) {
  encode_value(out, value, pad_to);
}

Result<Value> decode(Message& in) {
  char first;
  if (!in.pop_byte(first)) return eof_byte();
  return Decoder(in).value(first);
}

std::string encode_to_bytes(const Value& value) {
  Message m;
  encode(m, value);
  return m.to_bytes();
}

Result<Value> decode_bytes(std::string_view bytes) {
  Message m;
  m.push(bytes);
  return decode(m);
}

}  // namespace vvv
