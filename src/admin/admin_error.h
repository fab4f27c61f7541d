// AdminError: the failures of the admin client, each with its display text.
//
// Ten kinds, in this order:
//   ConnectError       "Could not find morlen " + describe + ", see: " + link
//   AuthError          "Could not authenticate with MORLEN " + describe + ", see: " + link
//   ConfigFileRead     "Error reading config file: " + system error text
//   BadConfigFile      "Bad config file: JSON parse error: " + JSON reader error text
//   BadNetworkAddress  "Address parse error: " + parser error text
//   NetworkOperation   "UDP error: " + system error text
//   Protocol           "Encoding error: " + the carried report's message
//   RemoteError        "Remote call error: " + the daemon's error text
//   BrokenTx           "Broken txid: sent " + sent + " but received " + received
//   TimeOut            "Timeout occured: " + the limit in seconds, e.g. "10s"
// to_report() gives an ErrorReport whose message is the display text; for
// Protocol the carried report's causes follow as its causes.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <variant>

#include "admin/options.h"
#include "base/error_report.h"

namespace vvv {

inline constexpr std::string_view kConnectDocLink =
    "https://morlen.example/doc/admin-tool#connecting";
inline constexpr std::string_view kAuthDocLink =
    "https://morlen.example/doc/admin-tool#authentication-issues";

class AdminError {
 public:
  struct ConnectError {
    ConnectionOptions options;
  };
  struct AuthError {
    ConnectionOptions options;
  };
  struct ConfigFileRead {
    std::string error;
  };
  struct BadConfigFile {
    std::string error;
  };
  struct BadNetworkAddress {
    std::string error;
  };
  struct NetworkOperation {
    std::string error;
  };
  struct Protocol {
    ErrorReport report;
  };
  struct RemoteError {
    std::string text;
  };
  struct BrokenTx {
    std::string sent_txid;
    std::string received_txid;
  };
  struct TimeOut {
    std::chrono::milliseconds limit;
  };

  // Same order as the alternatives of Variant.
  enum class Kind {
    ConnectError,
    AuthError,
    ConfigFileRead,
    BadConfigFile,
    BadNetworkAddress,
    NetworkOperation,
    Protocol,
    RemoteError,
    BrokenTx,
    TimeOut,
  };

  using Variant =
      std::variant<ConnectError, AuthError, ConfigFileRead, BadConfigFile, BadNetworkAddress,
                   NetworkOperation, Protocol, RemoteError, BrokenTx, TimeOut>;

  // Implicit from any alternative. It never hides the copy and move
  // constructors: an AdminError is not an alternative.
  template <class T>
    requires std::is_constructible_v<Variant, T&&>
  // NOLINTNEXTLINE(google-explicit-constructor,bugprone-forwarding-reference-overload)
  AdminError(T&& alternative)
      : data_(std::forward<T>(alternative)) {}

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  // The variant name, e.g. "BrokenTx" (the debugging form).
  std::string_view kind_name() const;
  // The alternative of type T, or nullptr.
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&data_);
  }

  // The display text.
  std::string message() const;
  ErrorReport to_report() const;

 private:
  Variant data_;
};

// A Protocol error from a bare message.
AdminError protocol_error(std::string message);

// "10s", "1s"; a limit that is not whole seconds shows its fraction, "0.25s".
std::string format_seconds(std::chrono::milliseconds limit);

}  // namespace vvv
