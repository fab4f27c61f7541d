// Connection options: where the router daemon listens and which password to use.
//
// `Opts` is the record built from the command line and also the record read
// from the JSON config file (~/.morlenadmin). `load_options` turns an optional
// command-line record into the resolved `ConnectionOptions`:
//
// - A file is consulted unless the command-line record has an address, a port
//   or a password and no config path. The file is the config path when given,
//   else ".morlenadmin" in the home directory (see home_directory()).
// - A file that does not exist (ENOENT, a dangling link included) counts as
//   no file; any other failure to open it, such as ENOTDIR when the home
//   directory is a regular file, is a read error. A file that is read and
//   parsed replaces the command-line record entirely (nothing is merged).
// - Defaults for absent fields: address "127.0.0.1", port 11234, password
//   kDefaultPassword ("NADA" unless the build sets another), or the empty
//   password when `anon` is set. A given password always wins over `anon`.
//
// The file is read on the executor for blocking work. To keep that read
// bounded, at most kMaxConfigFileSize bytes are accepted, and a pipe or device
// (`-c <(...)`, /dev/stdin) must reach its end within kConfigReadTimeLimit.
//
// The error type of load_options, AdminError, is defined in
// admin/admin_error.h, which this header includes at its end.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "admin/default_password.h"
#include "base/result.h"

namespace vvv {

inline constexpr std::string_view kDefaultAddress = "127.0.0.1";
inline constexpr std::uint16_t kDefaultPort = 11234;
inline constexpr std::string_view kConfigFileName = ".morlenadmin";
inline constexpr std::size_t kMaxConfigFileSize = std::size_t{1} << 20;
// How long a config file that is a pipe, FIFO or device may take to reach its
// end (room for a command behind `-c <(...)` that asks for a passphrase).
inline constexpr std::chrono::milliseconds kConfigReadTimeLimit{60'000};

// The command-line or config-file connection record. JSON keys: "addr",
// "port", "password", "morlenadminPath" (config_path; read from a file but
// never used from there) and "anon".
struct Opts {
  std::optional<std::string> addr;
  std::optional<std::uint16_t> port;
  std::optional<std::string> password;
  std::optional<std::string> config_path;
  bool anon = false;

  friend bool operator==(const Opts&, const Opts&) = default;
};

// The resolved options. An empty password means calls go out unauthenticated.
struct ConnectionOptions {
  std::string addr;
  std::uint16_t port = kDefaultPort;
  std::string password;
  // The config file whose values were used, as text; absent when none was.
  std::optional<std::string> used_config_file;

  friend bool operator==(const ConnectionOptions&, const ConnectionOptions&) = default;
};

// The standard record (cexec, ping): password defaults to kDefaultPassword,
// anon false.
Opts opts_from_args(std::optional<std::string> address, std::optional<std::uint16_t> port,
                    std::optional<std::string> password, std::optional<std::string> config_path);

// The anonymous record (peers, session, route): the password is dropped and
// anon is true.
Opts anonymous_opts_from_args(std::optional<std::string> address, std::optional<std::uint16_t> port,
                              std::optional<std::string> password,
                              std::optional<std::string> config_path);

// "(" addr ":" port ")", plus " using morlenadmin file at [" path "]" when a
// config file was used.
std::string describe(const ConnectionOptions& options);

// HOME when set and not empty, else the current user's home directory from
// the user database; nothing when neither gives one.
std::optional<std::string> home_directory();

class AdminError;

// Parses the JSON form of Opts strictly: one object; "addr", "password" and
// "morlenadminPath" a string or null; "port" an integer 0..65535 or null;
// "anon" true or false; other keys ignored; a key repeated in any object is
// refused. Failure: BadConfigFile.
Result<Opts, AdminError> parse_config(std::string_view json);

// Reads the config file at `path`. Nothing when it does not exist (ENOENT); the
// content otherwise. Failures (a directory, too large, no end within
// `time_limit`, any other system error): ConfigFileRead. Blocks for up to
// `time_limit`; call it on a blocking-work thread.
Result<std::optional<std::string>, AdminError> read_config_file(
    const std::string& path, std::chrono::milliseconds time_limit = kConfigReadTimeLimit);

// Builds the resolved options from the chosen record (defaults applied).
ConnectionOptions resolve_options(const Opts& record, std::optional<std::string> used_config_file);

// Resolves the options as described above, reading the file (when one is
// consulted) on `blocking`. Fails with ConfigFileRead or BadConfigFile.
asio::awaitable<Result<ConnectionOptions, AdminError>> load_options(asio::any_io_executor blocking,
                                                                    std::optional<Opts> cli);

}  // namespace vvv

// Completes AdminError for users of load_options; admin_error.h needs the
// records above, so it comes last.
#include "admin/admin_error.h"  // IWYU pragma: export
