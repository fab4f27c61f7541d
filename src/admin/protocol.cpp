/*
 * Builds bencoded requests and picks answers apart, keeping no connection state between calls. An
 * authenticated request needs a cookie, which cookie_of takes from an earlier answer. Each answer
 * datagram goes through parse_answer first, because the other checks read the Dict it returns.
 * Failures met while decoding or reading an entry become Protocol errors that carry the underlying
 * message and causes.
 */
#include "admin/protocol.h"

#include <sodium.h>

#include <array>
#include <charconv>
#include <cstdlib>

#include "base/utf8.h"
#include "bencode/codec.h"

namespace vvv {
namespace {

// A Protocol error whose message is `prefix` + the failure's message; the
// failure's causes follow.
AdminError protocol_with(std::string_view prefix, const ErrorReport& failure) {
  ErrorReport report(std::string(prefix) + failure.message());
  // caused_by can only be called on an rvalue and returns the report by value, so the report is
  // moved out and assigned back for each cause. Appending one at a time keeps the causes in order.
  for (const auto& cause : failure.causes()) report = std::move(report).caused_by(cause);
  return AdminError::Protocol{std::move(report)};
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded, so the result does not depend on the locale and bytes outside ASCII
    // must match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  // sodium_init is idempotent and thread-safe; the hash needs no other setup.
  static const bool initialised = sodium_init() >= 0;
  // The plain string result has no room for an error, so a failed library start ends the process.
  if (!initialised) std::abort();
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex(digest.size() * 2, '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    // The high four bits come first: byte 0x2f becomes "2f".
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 0xf];
  }
  return hex;
}

std::string plain_request(std::string_view name, Dict args, std::string_view txid) {
  Dict request;
  request.reserve(3);
  request.emplace("args", Value(std::move(args)));
  request.emplace("q", Value(name));
  request.emplace("txid", Value(txid));
  return encode_to_bytes(Value(std::move(request)));
}

std::string authenticated_request(std::string_view name, Dict args, std::string_view cookie,
                                  std::string_view password, std::string_view txid) {
  // The order counts: password "secret" and cookie "1234567890" are hashed as "secret1234567890".
  std::string salted(password);
  salted += cookie;
  Dict request;
  request.reserve(6);
  // The keys are added in ascending byte order, the order bencode asks of a dict. A new key that
  // sorts after "hash" and holds caller data would break the search for the hash below.
  request.emplace("aq", Value(name));
  request.emplace("args", Value(std::move(args)));
  request.emplace("cookie", Value(cookie));
  request.emplace("hash", Value(sha256_hex(salted)));
  request.emplace("q", Value("auth"));
  request.emplace("txid", Value(txid));
  std::string bytes = encode_to_bytes(Value(std::move(request)));
  // The final hash has the first one's length, so it takes its place in the
  // bytes. Only "q" and "txid" (fixed texts) follow "hash", so the last
  // occurrence of its key is the entry itself, whatever the arguments hold.
  constexpr std::string_view kHashKey = "4:hash64:";
  // Adding the key's length makes this the index of the first hash digit, not of the key.
  const std::size_t at = bytes.rfind(kHashKey) + kHashKey.size();
  // This must be computed before the replacement, since it covers the bytes with the first hash
  // still in them.
  const std::string final_hash = sha256_hex(bytes);
  bytes.replace(at, final_hash.size(), final_hash);
  return bytes;
}

Result<Dict, AdminError> parse_answer(std::string_view datagram) {
  auto value = decode_bytes(datagram);
  if (!value) {
    const ErrorReport& failure = value.error();
    // The datagram may hold bytes that are not UTF-8, so it is converted before it joins the
    // message.
    ErrorReport report("Error parsing response: " + failure.message() +
                       ", response: " + utf8_lossy(datagram));
    for (const auto& cause : failure.causes()) report = std::move(report).caused_by(cause);
    return fail(AdminError::Protocol{std::move(report)});
  }
  if (value->kind() != Kind::Dict) {
    return protocol_error("Response not a dict, response: " + utf8_lossy(datagram));
  }
  return std::move(value->dict());
}

Result<void, AdminError> check_txid(const Dict& answer, std::string_view sent) {
  const Value* txid = get(answer, "txid");
  if (txid == nullptr) return protocol_error("txid missing");
  auto text = txid->as_str();
  if (!text) return protocol_with("Error getting txid ", text.error());
  if (*text != sent) {
    return fail(AdminError::BrokenTx{std::string(sent), std::string(*text)});
  }
  return {};
}

Result<void, AdminError> check_error_field(const Dict& answer) {
  const Value* error = get(answer, "error");
  if (error == nullptr) return {};
  auto text = error->as_str();
  if (!text) return protocol_with("Error getting error field: ", text.error());
  // The whole text must match: "NoNE" passes, while "none." and "non" are remote errors.
  if (text->empty() || equals_ignoring_ascii_case(*text, "none")) return {};
  return fail(AdminError::RemoteError{std::string(*text)});
}

Result<std::string, AdminError> cookie_of(const Dict& answer) {
  const Value* cookie = get(answer, "cookie");
  if (cookie == nullptr) return protocol_error("cookie missing");
  auto text = cookie->to_string();
  if (!text) return protocol_with("Error getting cookie: ", text.error());
  return std::move(*text);
}

std::optional<std::uint64_t> answer_txid_number(const Dict& answer) {
  const Value* txid = get(answer, "txid");
  if (txid == nullptr || txid->kind() != Kind::String) return std::nullopt;
  const std::string& text = txid->bytes();
  // A lone "0" is accepted but "07" is not, so each number has just one accepted text.
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t number = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars stops at the first non-digit without failing, so "7 " is caught by the end test.
  // Overflow, as with 18446744073709551616, and a leading sign are caught by the error code.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

}  // namespace vvv
