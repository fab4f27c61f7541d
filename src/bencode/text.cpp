#include "bencode/text.h"

#include <charconv>
#include <cstdint>
#include <utility>

#include "base/text_bytes.h"
#include "base/utf8.h"

namespace vvv {
namespace {

// ---- Printing: like the encoder, every value is written last byte first.

constexpr std::size_t kIndentWidth = 2;

void push_indent(Message& out, std::size_t level) {
  static constexpr std::string_view kSpaces = "                                ";
  std::size_t n = level * kIndentWidth;
  while (n > 0) {
    const std::size_t k = n < kSpaces.size() ? n : kSpaces.size();
    out.push(kSpaces.substr(0, k));
    n -= k;
  }
}

// Bytes 0x20..0x7D stand for themselves except '"' and '\'; all others are \xHH.
bool is_plain(unsigned char b) { return b >= 0x20 && b <= 0x7D && b != '"' && b != '\\'; }

void push_quoted(Message& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() + 2);
  text += '"';
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (is_plain(b)) {
      text += c;
    } else {
      text += "\\x";
      text += kHex[b >> 4];
      text += kHex[b & 0xF];
    }
  }
  text += '"';
  out.push(text);
}

void print_value(Message& out, const Value& value, std::size_t depth) {
  switch (value.kind()) {
    case Kind::String:
      push_quoted(out, value.bytes());
      return;
    case Kind::Int:
      out.push(std::to_string(value.integer()));
      return;
    case Kind::List: {
      const List& list = value.list();
      if (list.empty()) {
        out.push("[]");
        return;
      }
      out.push("]");
      push_indent(out, depth);
      for (auto it = list.rbegin(); it != list.rend(); ++it) {
        out.push(it == list.rbegin() ? "\n" : ",\n");
        print_value(out, *it, depth + 1);
        push_indent(out, depth + 1);
      }
      out.push("[\n");
      return;
    }
    case Kind::Dict: {
      const Dict& dict = value.dict();
      if (dict.empty()) {
        out.push("{}");
        return;
      }
      out.push("}");
      push_indent(out, depth);
      for (auto it = dict.rbegin(); it != dict.rend(); ++it) {
        out.push(it == dict.rbegin() ? "\n" : ",\n");
        print_value(out, it->second, depth + 1);
        out.push(": ");
        push_quoted(out, it->first);
        push_indent(out, depth + 1);
      }
      out.push("{\n");
      return;
    }
  }
}

// ---- Parsing.

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool starts_value(char c) { return c == '"' || c == '-' || is_digit(c) || c == '[' || c == '{'; }

class TextParser {
 public:
  explicit TextParser(std::string_view text) : text_(text) {}

  Result<Value> value(std::size_t depth) {
    char c;
    if (auto st = next_token(c); !st) return std::move(st).error();
    // The parser recurses once per level; a run of '[' must not exhaust the stack.
    if (depth > kMaxTextDepth) return failure("Exceeded nesting depth limit");
    if (c == '"') {
      std::string bytes;
      if (auto st = string(bytes); !st) return std::move(st).error();
      return Value(std::move(bytes));
    }
    if (c == '-' || is_digit(c)) return integer();
    if (c == '[') return list(depth);
    if (c == '{') return dict(depth);
    return failure("Unexpected char " + byte_char(c));
  }

 private:
  bool get(char& c) {
    if (pos_ >= text_.size()) return false;
    c = text_[pos_++];
    return true;
  }
  void put_back() { --pos_; }

  ErrorReport failure(const std::string& message) const {
    return ErrorReport(message + " at line " + std::to_string(line_));
  }

  // Skips blanks and comments and reads the first byte after them.
  Status next_token(char& c) {
    const auto ran_out = [this] { return failure("Ran out of content while parsing"); };
    for (;;) {
      if (!get(c)) return ran_out();
      if (c == ' ' || c == '\t') continue;
      if (c == '\n') {
        ++line_;
        continue;
      }
      if (c != '/') return {};
      char kind;
      if (!get(kind)) return ran_out();
      if (kind == '/') {
        // Line comment: up to and including the next line feed.
        while (get(c)) {
          if (c == '\n') {
            ++line_;
            break;
          }
        }
      } else if (kind == '*') {
        // Block comment: the byte after each '*' is consumed with it, so
        // "**/" does not close the comment. Line feeds are not counted.
        for (;;) {
          if (!get(c)) return ran_out();
          if (c != '*') continue;
          if (!get(c)) return ran_out();
          if (c == '/') break;
        }
      }
      // Any other byte after '/' is skipped together with it.
    }
  }

  // An integer whose first byte ('-' or a digit) has been read.
  Result<Value> integer() {
    const std::size_t begin = pos_ - 1;
    char c;
    while (get(c)) {
      if (!is_digit(c) && c != '-') {
        put_back();
        break;
      }
    }
    const std::string_view token = text_.substr(begin, pos_ - begin);
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), n);
    if (ec != std::errc() || end != token.data() + token.size()) {
      return failure("Invalid integer");
    }
    return Value(n);
  }

  // The rest of a string whose opening quote has been read.
  Status string(std::string& out) {
    char c;
    while (get(c)) {
      if (c == '"') return {};
      if (c != '\\') {
        out += c;
        continue;
      }
      char escape;
      if (!get(escape)) return {};  // a trailing backslash is dropped
      if (escape != 'x') {
        return failure("String: Invalid escape sequence: '\\" + byte_char(escape) + "'");
      }
      if (text_.size() - pos_ < 2) return failure("Incomplete hex escape");
      const std::string_view hex = text_.substr(pos_, 2);
      pos_ += 2;
      if (utf8_error_index(hex)) return failure("Invalid hex escape");
      // Read as a number: an optional leading '+', then hexadecimal digits.
      const std::string_view digits = hex[0] == '+' ? hex.substr(1) : hex;
      int byte = 0;
      for (char d : digits) {
        const int v = hex_digit(d);
        if (v < 0) return failure("Invalid hex digits");
        byte = byte * 16 + v;
      }
      out += static_cast<char>(byte);
    }
    return {};  // the end of the text ends the string
  }

  Result<Value> list(std::size_t depth) {
    List items;
    bool after_element = false;
    for (;;) {
      char c;
      if (auto st = next_token(c); !st) return std::move(st).error();
      if (after_element) {
        if (c == ']') return Value(std::move(items));
        if (c != ',') return failure("List: Expecting ',' but got '" + byte_char(c) + "'");
        after_element = false;
        continue;
      }
      if (starts_value(c)) {
        put_back();
        Result<Value> item = value(depth + 1);
        if (!item) return std::move(item).error();
        items.push_back(*std::move(item));
        after_element = true;
      } else if (c == ',') {
        return failure("List: Unexpected comma");
      } else if (c == ']') {
        if (items.empty()) return Value(std::move(items));
        return failure("List: Unexpected trailing ','");
      } else {
        return failure("List: Unexpected character '" + byte_char(c) + "'");
      }
    }
  }

  Result<Value> dict(std::size_t depth) {
    Dict map;
    bool after_entry = false;
    for (;;) {
      char c;
      if (auto st = next_token(c); !st) return std::move(st).error();
      if (after_entry) {
        if (c == '}') {
          map.restore_order();
          return Value(std::move(map));
        }
        if (c != ',') return failure("Dict: Expecting ',' but got '" + byte_char(c) + "'");
        after_entry = false;
        continue;
      }
      if (c == ',') return failure("Dict: Unexpected comma");
      if (c == '}') {
        if (map.empty()) return Value(std::move(map));
        return failure("Dict: Unexpected trailing ','");
      }
      if (c != '"') return failure("Dict: Unexpected character '" + byte_char(c) + "'");
      std::string key;
      if (auto st = string(key); !st) return std::move(st).error();
      if (auto st = next_token(c); !st) return std::move(st).error();
      if (c != ':') return failure("Dict: Expecting ':' but got '" + byte_char(c) + "'");
      if (auto st = next_token(c); !st) return std::move(st).error();
      if (c == ':') return failure("Dict: Expected value but got duplicate ':'");
      if (!starts_value(c)) {
        return failure("Dict: Unexpected character '" + byte_char(c) + "', exppecting value");
      }
      put_back();
      Result<Value> entry = value(depth + 1);
      if (!entry) return std::move(entry).error();
      // Keys may come in any order: appended here and put in order (the
      // later of equal keys kept) when the dict closes, not inserted one by
      // one, which is quadratic for keys in descending order.
      map.append(std::move(key), *std::move(entry));
      after_entry = true;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

}  // namespace

void print_text(Message& out, const Value& value, std::size_t depth) {
  print_value(out, value, depth);
}

std::string text_of(const Value& value) {
  Message m;
  print_text(m, value, 0);
  return m.to_bytes();
}

Result<Value> parse_text(std::string_view text) { return TextParser(text).value(0); }

}  // namespace vvv
