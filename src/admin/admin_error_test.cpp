/*
 * Runs samples of each error kind through kind(), kind_name(), message() and to_report() and
 * compares the exact results. A second test checks that the causes of a Protocol error survive the
 * conversion to a report.
 */
#include "admin/admin_error.h"

#include <gtest/gtest.h>

namespace vvv {
namespace {

using namespace std::chrono_literals;

TEST(AdminError, DisplayTextOfEveryKind) {
  // Has a password but no config file: the expected text shows only address and port, so a
  // password leaking into it would fail the test.
  const ConnectionOptions plain{
      .addr = "127.0.0.1", .port = 11234, .password = "NADA", .used_config_file = std::nullopt};
  // With a config file the text also gives its path. The IPv6 address is joined to the port
  // without brackets of its own: ::1:4000.
  const ConnectionOptions with_file{
      .addr = "::1", .port = 4000, .password = "", .used_config_file = "/home/ann/.morlenadmin"};
  // Both kind and kind_name are spelled out because they have separate sources, a cast of the
  // variant index and a table of names. Either one out of order fails here.
  struct Case {
    AdminError error;
    AdminError::Kind kind;
    std::string_view kind_name;
    std::string message;
  };
  // The TimeOut rows cover both branches of format_seconds(): 10s and 1s are whole seconds, 1050ms
  // keeps its inner zero but drops the last one, and 250ms gets a leading 0.
  const Case cases[] = {
      {AdminError::ConnectError{plain}, AdminError::Kind::ConnectError, "ConnectError",
       "Could not find morlen (127.0.0.1:11234), see: "
       "https://morlen.example/doc/admin-tool#connecting"},
      {AdminError::AuthError{with_file}, AdminError::Kind::AuthError, "AuthError",
       "Could not authenticate with MORLEN (::1:4000) using morlenadmin file at "
       "[/home/ann/.morlenadmin], see: "
       "https://morlen.example/doc/admin-tool#authentication-issues"},
      {AdminError::ConfigFileRead{"Is a directory"}, AdminError::Kind::ConfigFileRead,
       "ConfigFileRead", "Error reading config file: Is a directory"},
      {AdminError::BadConfigFile{"duplicate key"}, AdminError::Kind::BadConfigFile, "BadConfigFile",
       "Bad config file: JSON parse error: duplicate key"},
      {AdminError::BadNetworkAddress{"invalid IP address syntax"},
       AdminError::Kind::BadNetworkAddress, "BadNetworkAddress",
       "Address parse error: invalid IP address syntax"},
      {AdminError::NetworkOperation{"Connection refused"}, AdminError::Kind::NetworkOperation,
       "NetworkOperation", "UDP error: Connection refused"},
      {protocol_error("txid missing"), AdminError::Kind::Protocol, "Protocol",
       "Encoding error: txid missing"},
      {AdminError::RemoteError{"no such function"}, AdminError::Kind::RemoteError, "RemoteError",
       "Remote call error: no such function"},
      {AdminError::BrokenTx{"12", "11"}, AdminError::Kind::BrokenTx, "BrokenTx",
       "Broken txid: sent 12 but received 11"},
      {AdminError::TimeOut{10s}, AdminError::Kind::TimeOut, "TimeOut", "Timeout occured: 10s"},
      {AdminError::TimeOut{1s}, AdminError::Kind::TimeOut, "TimeOut", "Timeout occured: 1s"},
      {AdminError::TimeOut{1050ms}, AdminError::Kind::TimeOut, "TimeOut", "Timeout occured: 1.05s"},
      {AdminError::TimeOut{250ms}, AdminError::Kind::TimeOut, "TimeOut", "Timeout occured: 0.25s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.error.kind(), c.kind);
    EXPECT_EQ(c.error.kind_name(), c.kind_name);
    EXPECT_EQ(c.error.message(), c.message);
    // The expected report has no causes, since no row carries one.
    EXPECT_EQ(c.error.to_report(), ErrorReport(c.message));
  }
}

TEST(AdminError, ProtocolReportKeepsCauses) {
  // Only the message gains the "Encoding error: " prefix; the cause must come through unchanged.
  AdminError error = AdminError::Protocol{
      ErrorReport("Function f argument a: invalid type int").caused_by("Unknown arg type int")};
  EXPECT_EQ(error.to_report(),
            ErrorReport("Encoding error: Function f argument a: invalid type int")
                .caused_by("Unknown arg type int"));
}

}  // namespace
}  // namespace vvv
