// The message layer of the admin protocol: request dictionaries, the
// authentication hash, and the checks every answer goes through.
//
// Request numbers ("txid") are unsigned decimal text without leading zeros.
//
// These functions are pure; Connection (admin/connection.h) sends and
// receives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "admin/admin_error.h"
#include "base/result.h"
#include "bencode/value.h"

namespace vvv {

// Lower-case hexadecimal SHA-256 of `bytes` (64 digits).
std::string sha256_hex(std::string_view bytes);

// The encoded request datagrams. A plain request is {args, q: name, txid}.
// An authenticated one is {aq: name, args, cookie, hash, q: "auth", txid},
// where hash is first sha256_hex(password + cookie) and then replaced by the
// SHA-256 of the request encoded with that first hash in place.
std::string plain_request(std::string_view name, Dict args, std::string_view txid);
std::string authenticated_request(std::string_view name, Dict args, std::string_view cookie,
                                  std::string_view password, std::string_view txid);

// Reads an answer datagram: it must decode as bencode ("Error parsing
// response: <decoder message>, response: <datagram as text>") and be a Dict
// ("Response not a dict, response: <datagram as text>"); both Protocol.
Result<Dict, AdminError> parse_answer(std::string_view datagram);

// The txid check: Protocol "txid missing", Protocol "Error getting txid " +
// view failure, BrokenTx when it differs from `sent` (byte comparison).
Result<void, AdminError> check_txid(const Dict& answer, std::string_view sent);

// The error check: absent, empty or "none" in any letter case is success;
// Protocol "Error getting error field: " + view failure; RemoteError otherwise.
Result<void, AdminError> check_error_field(const Dict& answer);

// The "cookie" entry of a cookie answer: Protocol "cookie missing" or
// "Error getting cookie: " + view failure.
Result<std::string, AdminError> cookie_of(const Dict& answer);

// The request number an answer echoes, when its "txid" is a String holding a
// canonical decimal number (no sign, no leading zeros, fits 64 bits).
std::optional<std::uint64_t> answer_txid_number(const Dict& answer);

}  // namespace vvv
