/*
 * Maps each error kind to a fixed message; the views point at string literals, so they stay valid
 * after the error is gone.
 */
#include "keys/key_error.h"

namespace vvv {

std::string_view KeyError::message() const {
  switch (kind) {
    case NotDecodableString:
      return "Base32 string must encode exactly 255 bits integer in little-endian";
    case BadString:
      return "Wrong string format";
    case ResultingIp6OutOfValidRange:
      return "Resulting IP6 address must start with 0xFC byte";
    case InvalidLength:
      return "Byte array must be exactly 16 bytes long";
  }
  // Reached only when `kind` holds a value that is none of the enumerators.
  return "Unknown key error";
}

}  // namespace vvv
