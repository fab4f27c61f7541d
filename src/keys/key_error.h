// KeyError: why a key text, a key or 16 address bytes were refused.
//
// A plain value with a fixed message per kind. It converts to an ErrorReport
// holding that message, so a caller can wrap it as the cause of its own
// report: ErrorReport("Key does not parse").caused_by(error).
#pragma once

#include <string_view>

#include "base/error_report.h"

namespace vvv {

struct KeyError {
  enum Kind {
    // The text matches the key pattern but is not a 255-bit base32 number.
    NotDecodableString,
    // The text does not match the key pattern: 52 lower-case letters or
    // digits followed by ".k" (the letters a, e, i and o pass the pattern and
    // are refused by the decoding, as NotDecodableString).
    BadString,
    // The derived address does not begin with 0xFC.
    ResultingIp6OutOfValidRange,
    // An address was built from other than 16 bytes.
    InvalidLength,
  };

  KeyError(Kind k) : kind(k) {}  // NOLINT(google-explicit-constructor)

  Kind kind;

  std::string_view message() const;
  ErrorReport report() const { return ErrorReport(std::string(message())); }
  operator ErrorReport() const { return report(); }  // NOLINT(google-explicit-constructor)

  friend bool operator==(const KeyError&, const KeyError&) = default;
};

}  // namespace vvv
