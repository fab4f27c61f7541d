#include "bencode/codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "base/text_bytes.h"

namespace vvv {
namespace {

// Entries reserved for the outermost dict of a decode: more than an admin
// answer usually has (a fixed 1 KiB or so, whatever the input).
constexpr std::size_t kOutermostDictRoom = 16;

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

// Writes the decimal digits of n ending just before p; returns where they
// start. Two digits per step from a table of pairs.
inline char* put_digits(char* p, std::uint64_t n) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  while (n >= 100) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * (n % 100), 2);
    n /= 100;
  }
  if (n >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * n, 2);
  } else {
    *--p = static_cast<char>('0' + n);
  }
  return p;
}

// Collects the bytes written (last first) in a stack buffer and prepends
// them to the Message in pieces, so a token costs no call into Message. Each
// token, or each dict entry with a scalar value, checks for room once and is
// then written without checks.
class Encoder {
 public:
  explicit Encoder(Message& out) : out_(out) {}
  ~Encoder() { flush(); }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // When everything written so far is still staged (none went to the
  // Message), moves it into `bytes` and returns true.
  bool take_whole(std::string& bytes) {
    if (out_.size() != 0) return false;
    bytes.assign(at_, used());
    at_ = buf_ + kCapacity;
    return true;
  }

  void value(const Value& value, std::size_t pad_to) {
    switch (value.kind()) {
      case Kind::String:
        string(value.bytes());
        return;
      case Kind::Int:
        room(kMaxInt);
        at_ = put_int(at_, value.integer());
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
        for (auto it = dict.rbegin(); it != dict.rend(); ++it) entry(it->first, it->second);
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
  static constexpr std::size_t kCapacity = 2048;
  static constexpr std::size_t kMaxInt = 22;           // "i", "-", 19 digits, "e"
  static constexpr std::size_t kMaxLength = 21;        // 20 digits, ":"
  static constexpr std::size_t kLong = kCapacity / 4;  // longer strings go to the Message directly

  // "i" [-] digits "e" ending just before p.
  static char* put_int(char* p, std::int64_t n) {
    *--p = 'e';
    // Unsigned negation gives the magnitude of INT64_MIN without overflow.
    const auto u = static_cast<std::uint64_t>(n);
    p = put_digits(p, n < 0 ? 0 - u : u);
    if (n < 0) *--p = '-';
    *--p = 'i';
    return p;
  }
  // length ":" bytes ending just before p; b is short.
  static char* put_string(char* p, std::string_view b) {
    p -= b.size();
    copy_bytes(p, b.data(), b.size());
    *--p = ':';
    return put_digits(p, b.size());
  }

  std::size_t used() const { return static_cast<std::size_t>(buf_ + kCapacity - at_); }
  std::size_t size() const { return out_.size() + used(); }

  void flush() {
    if (used() == 0) return;
    out_.push(std::string_view(at_, used()));
    at_ = buf_ + kCapacity;
  }
  // Room for n <= kCapacity more bytes in front of the staged ones.
  void room(std::size_t n) {
    if (static_cast<std::size_t>(at_ - buf_) < n) flush();
  }

  void put(char c) {
    room(1);
    *--at_ = c;
  }

  void string(std::string_view b) {
    if (b.size() > kLong) {
      flush();
      out_.push(b);
      room(kMaxLength);
      *--at_ = ':';
      at_ = put_digits(at_, b.size());
      return;
    }
    room(b.size() + kMaxLength);
    at_ = put_string(at_, b);
  }

  // One dict entry, its value first (the bytes go last first).
  void entry(std::string_view key, const Value& v) {
    if (key.size() <= kLong) {
      if (v.kind() == Kind::Int) {
        room(key.size() + kMaxLength + kMaxInt);
        at_ = put_string(put_int(at_, v.integer()), key);
        return;
      }
      if (v.kind() == Kind::String && v.bytes().size() <= kLong) {
        room(key.size() + v.bytes().size() + 2 * kMaxLength);
        at_ = put_string(put_string(at_, v.bytes()), key);
        return;
      }
    }
    value(v, 0);
    string(key);
  }

  void zeros(std::size_t n) {
    static constexpr std::string_view kZeros = "0000000000000000000000000000000000000000";
    while (n > 0) {
      const std::size_t k = n < kZeros.size() ? n : kZeros.size();
      room(k);
      at_ -= k;
      std::memcpy(at_, kZeros.data(), k);
      n -= k;
    }
  }

  Message& out_;
  char buf_[kCapacity];
  char* at_ = buf_ + kCapacity;  // the first staged byte; they run to the end of buf_
};

// ---- Decoding.

ErrorReport eof_byte() { return ErrorReport("EOF reading byte"); }
ErrorReport eof_in(const char* what) { return ErrorReport(what).caused_by(eof_byte()); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Bytes already in one piece, read the way the decoder reads a Message: the
// whole rest is one run.
class ByteView {
 public:
  explicit ByteView(std::string_view bytes) : rest_(bytes) {}
  std::string_view front() const { return rest_; }
  void drop_front(std::size_t n) { rest_.remove_prefix(n); }
  std::size_t size() const { return rest_.size(); }

 private:
  std::string_view rest_;
};

// Reads the Message run by run (Message::front) through a plain pointer and
// gives back what it consumed when it moves to the next run and when it is
// done, so the Message ends as if the bytes had been popped one at a time.
//
// Each value is constructed where it belongs: the parsing functions take a
// `make` callable that builds the Value in its container from constructor
// arguments and returns it; a dict or list then decodes its elements into
// itself. They return false after storing the failure in error_.
//
// Common well-formed tokens are parsed straight from the run; anything else
// (a token across two runs, a malformed one) goes through the byte-at-a-time
// path, which holds all the rules and failure messages.
//
// `In` is the Message, or ByteView for bytes that are already contiguous.
template <class In>
class Decoder {
 public:
  explicit Decoder(In& in) : in_(in) { load(); }
  ~Decoder() { in_.drop_front(static_cast<std::size_t>(p_ - run_)); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  Status top(Value& out) {
    char first;
    if (!next(first)) return eof_byte();
    auto make = [&out](auto&&... args) -> Value& {
      out = Value(std::forward<decltype(args)>(args)...);
      return out;
    };
    if (!value(first, make)) return std::move(error_);
    return {};
  }

 private:
  bool fail(ErrorReport error) {
    error_ = std::move(error);
    return false;
  }

  // The current run of the Message: bytes [p_, end_) are unread, [run_, p_)
  // read but still in the Message; after_ more bytes follow the run.
  void load() {
    const std::string_view run = in_.front();
    run_ = p_ = run.data();
    end_ = run_ + run.size();
    after_ = in_.size() - run.size();
  }
  // Returns the whole run to the Message and moves to the next; false at the
  // end. The bytes of a dropped run stay where they are until the Message is
  // next written to, so views into them stay valid during the decode.
  [[gnu::noinline]] bool advance() {
    in_.drop_front(static_cast<std::size_t>(end_ - run_));
    load();
    return p_ != end_;
  }
  bool next(char& c) {
    if (p_ == end_ && !advance()) [[unlikely]] {
      return false;
    }
    c = *p_++;
    return true;
  }
  std::size_t unread() const { return static_cast<std::size_t>(end_ - p_) + after_; }

  // Takes n <= unread() bytes: a view of the run when they lie in it, else a
  // copy gathered in `scratch`, valid until that is next used.
  std::string_view take(std::size_t n, std::string& scratch) {
    if (static_cast<std::size_t>(end_ - p_) >= n) {
      const std::string_view bytes(p_, n);
      p_ += n;
      return bytes;
    }
    scratch.clear();
    while (scratch.size() < n) {
      if (p_ == end_) advance();
      const std::size_t k = std::min(n - scratch.size(), static_cast<std::size_t>(end_ - p_));
      scratch.append(p_, k);
      p_ += k;
    }
    return scratch;
  }

  template <class Make>
  bool value(char first, Make& make) {
    if (depth_ > kMaxDecodeDepth) return fail(ErrorReport("Exceeded nesting depth limit"));
    ++depth_;
    const bool ok = by_first_byte(first, make);
    --depth_;
    return ok;
  }

  template <class Make>
  bool by_first_byte(char first, Make& make) {
    switch (first) {
      case 'd':
        return dict(make(Dict()).dict());
      case 'i':
        return integer(make);
      case 'l':
        return list(make(List()).list());
      default:
        if (is_digit(first)) {
          std::string_view bytes;
          if (!string(first, false, bytes, scratch_)) return false;
          make(bytes);
          return true;
        }
        return fail(ErrorReport("Unexpected character in message: " + byte_char(first)));
    }
  }

  bool dict(Dict& map) {
    // Leading zeros in the first key's length are padding, allowed only for
    // the outermost value (the depth counter already counts this dict).
    bool allow_padding = depth_ == 1;
    // The outermost dict (a whole request or answer) has no sibling to go by;
    // room for a typical answer's entries spares it growing step by step.
    const std::size_t room = dict_size_[depth_];
    map.reserve(room == 0 && depth_ == 1 ? kOutermostDictRoom : room);
    bool unordered = false;
    for (;;) {
      char c;
      if (!next(c)) return fail(eof_in("EOF reading dict"));
      if (c == 'e') {
        if (unordered) map.restore_order();
        dict_size_[depth_] = map.size();
        return true;
      }
      std::string_view key;
      if (!string(c, allow_padding, key, key_scratch_)) return false;
      allow_padding = false;
      if (!next(c)) return fail(eof_byte());
      // Keys mostly arrive in ascending order: then this appends. A repeat of
      // the last key replaces its value in place. Once a key arrives out of
      // order, the rest is appended as it comes and sorted at the end (where
      // the later of equal keys wins), so that no order of keys costs more
      // than O(n log n).
      bool replace_last = false;
      if (!unordered && !map.empty() && !Dict::key_follows(key, map.rbegin()->first)) {
        replace_last = key == map.rbegin()->first;
        unordered = !replace_last;
      }
      auto make = [&map, key, replace_last](auto&&... args) -> Value& {
        if (!replace_last) return map.append(key, std::forward<decltype(args)>(args)...);
        Value& last = map.rbegin()->second;
        last = Value(std::forward<decltype(args)>(args)...);
        return last;
      };
      if (!value(c, make)) return false;
    }
  }

  bool list(List& items) {
    items.reserve(list_size_[depth_]);
    auto make = [&items](auto&&... args) -> Value& {
      return items.emplace_back(std::forward<decltype(args)>(args)...);
    };
    for (;;) {
      char c;
      if (!next(c)) return fail(eof_in("EOF reading list"));
      if (c == 'e') {
        list_size_[depth_] = items.size();
        return true;
      }
      if (!value(c, make)) return false;
    }
  }

  // After the "i".
  template <class Make>
  bool integer(Make& make) {
    // Fast path: [-]digits"e" within the run, 1 to 18 digits (no overflow
    // possible), no leading zero, not "-0".
    const char* q = p_;
    const bool minus = q != end_ && *q == '-';
    q += minus ? 1 : 0;
    const char* const digits = q;
    const char* const stop = end_ - digits > 19 ? digits + 19 : end_;
    std::uint64_t n = 0;
    while (q != stop && is_digit(*q)) n = n * 10 + static_cast<std::uint64_t>(*q++ - '0');
    const auto count = q - digits;
    if (q != stop && *q == 'e' && count >= 1 && count <= 18 && (digits[0] != '0' || count == 1) &&
        !(minus && n == 0)) {
      p_ = q + 1;
      make(static_cast<std::int64_t>(minus ? 0 - n : n));
      return true;
    }
    return integer_bytewise(make);
  }

  template <class Make>
  bool integer_bytewise(Make& make) {
    char c;
    if (!next(c)) return fail(eof_in("EOF reading int"));
    const bool negative = c == '-';
    if (negative && !next(c)) return fail(eof_in("EOF reading negative int"));
    if (c == 'e') return fail(ErrorReport("Integers must have a body"));
    // The magnitude of the smallest int64 is one above the largest.
    const std::uint64_t limit =
        std::uint64_t{std::numeric_limits<std::int64_t>::max()} + (negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    while (c != 'e') {
      if (!is_digit(c)) return fail(ErrorReport("Invalid character in integer: " + byte_char(c)));
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (magnitude > (limit - digit) / 10) return fail(ErrorReport("Integer overflow"));
      magnitude = magnitude * 10 + digit;
      if (!next(c)) return fail(eof_byte());
      if (magnitude == 0 && c != 'e') return fail(ErrorReport("Leading zeros are illegal"));
    }
    if (negative && magnitude == 0) return fail(ErrorReport("Negative zero is illegal"));
    // 0 - magnitude wraps to the two's-complement value, INT64_MIN included.
    make(static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude));
    return true;
  }

  // A string or dict key whose first byte `c` has been read; `out` views the
  // bytes, which may have been gathered in `scratch`.
  bool string(char c, bool allow_leading_zeros, std::string_view& out, std::string& scratch) {
    std::uint64_t length = 0;
    // Fast path: up to 19 digits (no overflow possible) and the ":" within
    // the run, no leading zero.
    const char* q = p_;
    const char* const stop = end_ - q > 18 ? q + 18 : end_;
    if (is_digit(c) && (c != '0' || (q != end_ && *q == ':'))) {
      length = static_cast<std::uint64_t>(c - '0');
      while (q != stop && is_digit(*q))
        length = length * 10 + static_cast<std::uint64_t>(*q++ - '0');
    }
    if (q != stop && *q == ':' && is_digit(c)) {
      p_ = q + 1;
    } else if (!length_bytewise(c, allow_leading_zeros, length)) {
      return false;
    }
    // Check the length against what is there before taking it.
    if (length > unread()) return fail(ErrorReport("EOF reading string content"));
    out = take(static_cast<std::size_t>(length), scratch);
    return true;
  }

  bool length_bytewise(char c, bool allow_leading_zeros, std::uint64_t& length) {
    length = 0;
    while (c != ':') {
      if (!is_digit(c)) {
        return fail(ErrorReport("Invalid character in string length: " + byte_char(c)));
      }
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (length > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        return fail(ErrorReport("String length overflow"));
      }
      length = length * 10 + digit;
      if (!next(c)) return fail(eof_in("EOF reading string len"));
      if (length == 0 && c != ':' && !allow_leading_zeros) {
        return fail(ErrorReport("Leading zeros not allowed in string length"));
      }
    }
    return true;
  }

  In& in_;
  const char* run_ = nullptr;
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  std::size_t after_ = 0;
  int depth_ = 0;
  // The size of the last dict and list finished at each depth: the room
  // reserved for the next one there, as siblings tend to be alike (a page of
  // records). Each size is used once, so apart from the outermost dict's
  // fixed room at most as much room is reserved as the input has entries.
  std::size_t dict_size_[kMaxDecodeDepth + 2] = {};
  std::size_t list_size_[kMaxDecodeDepth + 2] = {};
  std::string scratch_;      // a value's bytes gathered across runs
  std::string key_scratch_;  // a key's, which must outlive its value's
  ErrorReport error_{""};
};

}  // namespace

void encode(Message& out, const Value& value, std::size_t pad_to) {
  Encoder(out).value(value, pad_to);
}

Result<Value> decode(Message& in) {
  Value out;
  if (auto st = Decoder(in).top(out); !st) return std::move(st).error();
  return out;
}

std::string encode_to_bytes(const Value& value) {
  Message m;
  {
    Encoder encoder(m);
    encoder.value(value, 0);
    // A value that fits the encoder's buffer is taken from there in one copy.
    if (std::string bytes; encoder.take_whole(bytes)) return bytes;
  }
  return m.to_bytes();
}

Result<Value> decode_bytes(std::string_view bytes) {
  ByteView in(bytes);
  Value out;
  if (auto st = Decoder(in).top(out); !st) return std::move(st).error();
  return out;
}

}  // namespace vvv
