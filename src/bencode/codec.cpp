#include "bencode/codec.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "bencode/byte_char.h"

namespace vvv {
namespace {

// ---- Encoding: every value is written last byte first.

// Copies n bytes without a library call for the short tokens that make up
// most of an encoding (the fixed-size copies compile to plain moves).
inline void copy_bytes(char* dst, const char* src, std::size_t n) {
  if (n >= 16) {
    std::memcpy(dst, src, n);
  } else if (n >= 8) {
    std::memcpy(dst, src, 8);
    std::memcpy(dst + n - 8, src + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(dst, src, 4);
    std::memcpy(dst + n - 4, src + n - 4, 4);
  } else if (n > 0) {
    dst[0] = src[0];
    dst[n / 2] = src[n / 2];
    dst[n - 1] = src[n - 1];
  }
}

// Collects the bytes written (last first) in a stack buffer and prepends
// them to the Message in pieces, so a token costs no call into Message.
class Encoder {
 public:
  explicit Encoder(Message& out) : out_(out) {}
  ~Encoder() { flush(); }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  void value(const Value& value, std::size_t pad_to) {
    switch (value.kind()) {
      case Kind::String:
        string(value.bytes());
        return;
      case Kind::Int:
        integer(value.integer());
        return;
      case Kind::List: {
        put('e');
        const List& list = value.list();
        for (auto it = list.rbegin(); it != list.rend(); ++it) this->value(*it, 0);
        put('l');
        return;
      }
      case Kind::Dict: {
        put('e');
        const Dict& dict = value.dict();
        for (auto it = dict.rbegin(); it != dict.rend(); ++it) {
          this->value(it->second, 0);
          string(it->first);
        }
        // The zeros read as leading zeros of the first key's length, so an
        // empty dict (no key to carry them) is never padded.
        if (pad_to > 1 && !dict.empty()) {
          const std::size_t total = size() + 1;  // with the "d" still to come
          zeros((pad_to - total % pad_to) % pad_to);
        }
        put('d');
        return;
      }
    }
  }

 private:
  static constexpr std::size_t kCapacity = 512;
  static constexpr std::size_t kMaxToken = 24;  // "i", "-", 20 digits, "e"

  std::size_t size() const { return out_.size() + used_; }

  void flush() {
    out_.push(std::string_view(buf_ + kCapacity - used_, used_));
    used_ = 0;
  }
  // Room for n more bytes in front of the staged ones.
  char* reserve(std::size_t n) {
    if (kCapacity - used_ < n) flush();
    return buf_ + kCapacity - used_;  // one past the room
  }

  void put(char c) {
    reserve(1)[-1] = c;
    ++used_;
  }

  void bytes(std::string_view b) {
    if (b.size() > kCapacity / 4) {
      flush();
      out_.push(b);
      return;
    }
    char* end = reserve(b.size());
    copy_bytes(end - b.size(), b.data(), b.size());
    used_ += b.size();
  }

  // Writes the decimal digits of n in front of the staged bytes.
  void digits(std::uint64_t n) {
    char* const end = reserve(kMaxToken);
    char* p = end;
    do {
      *--p = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    used_ += static_cast<std::size_t>(end - p);
  }

  void integer(std::int64_t n) {
    put('e');
    // Unsigned negation gives the magnitude of INT64_MIN without overflow.
    const auto u = static_cast<std::uint64_t>(n);
    digits(n < 0 ? 0 - u : u);
    if (n < 0) put('-');
    put('i');
  }

  void string(std::string_view b) {
    bytes(b);
    put(':');
    digits(b.size());
  }

  void zeros(std::size_t n) {
    static constexpr std::string_view kZeros = "0000000000000000000000000000000000000000";
    while (n > 0) {
      const std::size_t k = n < kZeros.size() ? n : kZeros.size();
      bytes(kZeros.substr(0, k));
      n -= k;
    }
  }

  Message& out_;
  std::size_t used_ = 0;  // staged bytes, at the end of buf_
  char buf_[kCapacity];
};

// ---- Decoding.

ErrorReport eof_byte() { return ErrorReport("EOF reading byte"); }
ErrorReport eof_in(const char* what) { return ErrorReport(what).caused_by(eof_byte()); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Values are built in place (each container decodes straight into its new
// element), so no Value is moved on the way up.
class Decoder {
 public:
  explicit Decoder(Message& in) : in_(in) {}

  Status value(char first, Value& out) {
    if (depth_ > kMaxDecodeDepth) return ErrorReport("Exceeded nesting depth limit");
    ++depth_;
    Status st = by_first_byte(first, out);
    --depth_;
    return st;
  }

 private:
  Status by_first_byte(char first, Value& out) {
    switch (first) {
      case 'd':
        return dict(out);
      case 'i':
        return integer(out);
      case 'l':
        return list(out);
      default:
        if (is_digit(first)) {
          std::string bytes;
          if (auto st = string(first, false, bytes); !st) return st;
          out = Value(std::move(bytes));
          return {};
        }
        return ErrorReport("Unexpected character in message: " + byte_char(first));
    }
  }

  Status dict(Value& out) {
    // Leading zeros in the first key's length are padding, allowed only for
    // the outermost value (the depth counter already counts this dict).
    bool allow_padding = depth_ == 1;
    out = Value(Dict());
    Dict& map = out.dict();
    std::string key;
    for (;;) {
      char c;
      if (!in_.pop_byte(c)) return eof_in("EOF reading dict");
      if (c == 'e') return {};
      key.clear();
      if (auto st = string(c, allow_padding, key); !st) return st;
      allow_padding = false;
      if (!in_.pop_byte(c)) return eof_byte();
      // Keys mostly arrive in ascending order, so the end is the usual place.
      Value& slot = map.try_emplace(map.end(), std::move(key))->second;
      slot = Value();  // a repeated key: the later entry replaces the earlier
      if (auto st = value(c, slot); !st) return st;
    }
  }

  Status list(Value& out) {
    out = Value(List());
    List& items = out.list();
    for (;;) {
      char c;
      if (!in_.pop_byte(c)) return eof_in("EOF reading list");
      if (c == 'e') return {};
      if (auto st = value(c, items.emplace_back()); !st) return st;
    }
  }

  Status integer(Value& out) {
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
    // 0 - magnitude wraps to the two's-complement value, INT64_MIN included.
    out = Value(static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude));
    return {};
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
  Encoder(out).value(value, pad_to);
}

Result<Value> decode(Message& in) {
  char first;
  if (!in.pop_byte(first)) return eof_byte();
  Value out;
  if (auto st = Decoder(in).value(first, out); !st) return std::move(st).error();
  return out;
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
