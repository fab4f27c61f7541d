// Connection: an open admin connection to the router daemon, and the calls
// made on it.
//
// connect() resolves the options (admin/options.h), opens a UDP socket of the
// daemon address's family bound to the wildcard address and connects it,
// probes the daemon with "ping" (1 s, never authenticated; any failure is
// ConnectError), checks a non-empty password with "AuthorizedPasswords_list"
// (any failure is AuthError) and loads the function catalogue with
// "Admin_availableFunctions" {"page": p} for p = 0, 1, ... until a page is
// empty, within the limits of admin/paging.h (kMaxCatalogueBytes).
//
// A Connection is a copyable handle to shared state: the socket behind an
// AsyncLock (held for one exchange: send and receive of its answer), the
// request-number counter (seeded once, uniformly in [0, 4000000000), then
// fetch-then-add), the password and the catalogue, read-only after connect.
// Calls on one Connection may overlap; they must all run on the executor
// (thread or strand) that ran connect.
//
// A plain call sends one datagram and takes one answer datagram (at most
// 65535 bytes); an authenticated call makes two such exchanges, the cookie
// request and then the request itself. Late answers to earlier, abandoned
// calls do not poison later ones: after an exchange that did not take the
// answer to its request (time-out, network or protocol failure, foreign
// txid), the datagrams already waiting are discarded before the next send;
// and while waiting, a dict answer is skipped (the wait goes on within the
// same time limit) when its "txid" is the number of such an exchange (one of
// the latest 1024), or when it is a second copy of the answer taken for one
// of the latest 1024 request numbers (the same size and hash of its bytes).
// Any other answer is checked as it is: txid, then "error"; so a daemon that
// answers with the number of an earlier, answered request something other
// than that answer fails the call at once with BrokenTx. A connection-refused
// report (the daemon's port is closed) fails the call at once with
// NetworkOperation.
//
// The time limit covers the wait for the lock, both exchanges of an
// authenticated call and all checks; when it passes, the operation being
// waited on is cancelled and the lock released.
//
// The daemon's answer Dict is returned whole, "txid" and "error" included.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "admin/admin_error.h"
#include "admin/catalogue.h"
#include "admin/options.h"
#include "base/result.h"
#include "bencode/value.h"

namespace vvv {

inline constexpr std::chrono::milliseconds kProbeLimit{1000};
inline constexpr std::chrono::milliseconds kCallLimit{10000};
// Request numbers start below this bound.
inline constexpr std::uint64_t kTxidSeedBound = 4000000000;
// The largest answer datagram read.
inline constexpr std::size_t kReceiveBufferSize = 65535;

class Connection {
 public:
  // The password of the calls; empty means calls go out unauthenticated.
  const std::string& password() const;
  // The daemon's functions in ascending byte order of name.
  const std::vector<Func>& functions() const;
  // The request number the next request takes.
  std::uint64_t next_txid() const;
  // The total size of the answers this connection's calls have taken (the
  // answers to their requests; skipped and discarded datagrams not counted).
  std::uint64_t answer_bytes() const;

  // Opaque; defined and used only by the call machinery.
  struct State;

 private:
  friend struct ConnectionAccess;
  explicit Connection(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// Test hook: a fixed first request number instead of a random one.
struct ConnectSettings {
  std::optional<std::uint64_t> txid_seed;
};

// Opens the connection (steps above). `blocking` runs the config-file read.
asio::awaitable<Result<Connection, AdminError>> connect(asio::any_io_executor blocking,
                                                        std::optional<Opts> opts,
                                                        ConnectSettings settings = {});

// One call under `limit` (covering lock wait, cookie exchange and the
// request's exchange). Plain when `no_auth` is set or the password is empty,
// authenticated otherwise. When the limit passes first the call is abandoned
// and fails with TimeOut.
asio::awaitable<Result<Dict, AdminError>> call(Connection conn, std::string name, Dict args,
                                               std::chrono::milliseconds limit, bool no_auth);

// call() with the 10-second limit, authenticated when the password is set.
asio::awaitable<Result<Dict, AdminError>> invoke(Connection conn, std::string name, Dict args);

}  // namespace vvv
