/*
 * Turns a stored failure into text or a report. std::visit picks the DisplayText overload for the
 * alternative held in data_, and to_report() starts from that same text, so the two can't differ.
 * kind_name() takes another path: it reads a table by the variant's index.
 */
#include "admin/admin_error.h"

#include <fmt/format.h>

#include <array>

namespace vvv {
namespace {

// Indexed by data_.index(), so the names must stand in the order of AdminError::Variant. The size
// comes from the variant: one name too many fails to compile, but one too few leaves an empty name
// at the end.
constexpr std::array<std::string_view, std::variant_size_v<AdminError::Variant>> kKindNames = {
    "ConnectError",     "AuthError", "ConfigFileRead", "BadConfigFile", "BadNetworkAddress",
    "NetworkOperation", "Protocol",  "RemoteError",    "BrokenTx",      "TimeOut",
};

struct DisplayText {
  std::string operator()(const AdminError::ConnectError& e) const {
    return fmt::format("Could not find morlen {}, see: {}", describe(e.options), kConnectDocLink);
  }
  std::string operator()(const AdminError::AuthError& e) const {
    return fmt::format("Could not authenticate with MORLEN {}, see: {}", describe(e.options),
                       kAuthDocLink);
  }
  std::string operator()(const AdminError::ConfigFileRead& e) const {
    return "Error reading config file: " + e.error;
  }
  std::string operator()(const AdminError::BadConfigFile& e) const {
    return "Bad config file: JSON parse error: " + e.error;
  }
  std::string operator()(const AdminError::BadNetworkAddress& e) const {
    return "Address parse error: " + e.error;
  }
  std::string operator()(const AdminError::NetworkOperation& e) const {
    return "UDP error: " + e.error;
  }
  // Takes the report's message alone; to_report() adds the causes.
  std::string operator()(const AdminError::Protocol& e) const {
    return "Encoding error: " + e.report.message();
  }
  std::string operator()(const AdminError::RemoteError& e) const {
    return "Remote call error: " + e.text;
  }
  std::string operator()(const AdminError::BrokenTx& e) const {
    return fmt::format("Broken txid: sent {} but received {}", e.sent_txid, e.received_txid);
  }
  std::string operator()(const AdminError::TimeOut& e) const {
    return "Timeout occured: " + format_seconds(e.limit);
  }
};

}  // namespace

std::string_view AdminError::kind_name() const { return kKindNames[data_.index()]; }

std::string AdminError::message() const { return std::visit(DisplayText{}, data_); }

ErrorReport AdminError::to_report() const {
  ErrorReport report(message());
  if (const auto* protocol = get_if<Protocol>()) {
    // Copies the causes one by one, in the order the carried report lists them.
    for (const auto& cause : protocol->report.causes()) {
      report = std::move(report).caused_by(cause);
    }
  }
  return report;
}

AdminError protocol_error(std::string message) {
  return AdminError::Protocol{ErrorReport(std::move(message))};
}

std::string format_seconds(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  // Whole seconds have no fraction: 10000 gives "10s", 0 gives "0s". Otherwise the remainder is
  // padded to three digits, so 1050 becomes "1.050" and not "1.50", then loses its trailing zeros:
  // "1.05s". That remainder isn't zero, so the trimming stops before the point.
  if (ms % 1000 == 0) return fmt::format("{}s", ms / 1000);
  // Limits are never negative.
  std::string text = fmt::format("{}.{:03}", ms / 1000, ms % 1000);
  while (text.back() == '0') text.pop_back();
  return text + "s";
}

}  // namespace vvv
