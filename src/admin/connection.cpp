#include "admin/connection.h"

#include <net/if.h>

#include <algorithm>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/ip/address.hpp>
#include <asio/ip/udp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <functional>
#include <optional>
#include <random>
#include <string_view>
#include <tuple>

#include "admin/async_lock.h"
#include "admin/paging.h"
#include "admin/protocol.h"
#include "bencode/codec.h"

namespace vvv {

// The time limit of one call, as the connection's deadline timer sees it:
// registered while the call runs. When the limit passes, the call is marked
// expired and the operation it is waiting on (lock, send or receive) is
// cancelled through `signal`.
struct CallLimit {
  std::chrono::steady_clock::time_point at;
  asio::cancellation_signal signal;
  bool expired = false;
};

// An answer taken by an exchange: its request's number, and its size and
// hash, which tell a second copy of the same datagram from another answer
// carrying that number.
struct TakenAnswer {
  std::uint64_t txid = 0;
  std::size_t size = 0;
  std::size_t hash = 0;
  bool used = false;
};

// How many request numbers back a second copy of an answer is recognised.
constexpr std::size_t kTakenSlots = 1024;

struct Connection::State {
  State(const asio::any_io_executor& executor, std::string pass, std::uint64_t seed)
      : socket(executor),
        lock(executor),
        timer(executor),
        txid_counter(seed),
        password(std::move(pass)),
        receive_buffer(kReceiveBufferSize),
        taken(kTakenSlots) {}

  asio::ip::udp::socket socket;
  AsyncLock lock;
  // One timer serves the limits of all calls: it is armed for the earliest
  // limit only when it is not already armed for an earlier time, and when it
  // fires it expires the calls whose limit has passed and is armed again for
  // the earliest of the rest. A call that ends before its limit leaves the
  // timer alone, so a run of calls costs no timer operation per call.
  asio::steady_timer timer;
  std::optional<std::chrono::steady_clock::time_point> armed_for;
  std::uint64_t arm_count = 0;  // tells the handler of the latest wait from earlier ones
  std::vector<CallLimit*> limits;
  std::atomic<std::uint64_t> txid_counter;
  const std::string password;
  std::vector<Func> functions;
  // Used only under `lock`.
  std::vector<char> receive_buffer;
  // The request number of an exchange that ended without taking its answer,
  // so that datagrams may be waiting that belong to no current request.
  std::optional<std::uint64_t> unclean;
  // The request numbers of such exchanges, the latest kMaxAbandoned of them,
  // oldest first: a late answer to one of them is skipped.
  std::vector<std::uint64_t> abandoned;
  // What is kept of each answer taken, in the slot of its request's number
  // modulo kTakenSlots: a second copy of it, arriving while a later request
  // of the latest kTakenSlots waits, is skipped.
  std::vector<TakenAnswer> taken;
  std::uint64_t answer_bytes = 0;
};

// Gives the call machinery below access to a Connection's state.
struct ConnectionAccess {
  static const std::shared_ptr<Connection::State>& state(const Connection& conn) {
    return conn.state_;
  }
  static Connection make(std::shared_ptr<Connection::State> state) {
    return Connection(std::move(state));
  }
};

const std::string& Connection::password() const { return state_->password; }
const std::vector<Func>& Connection::functions() const { return state_->functions; }
std::uint64_t Connection::next_txid() const { return state_->txid_counter.load(); }
std::uint64_t Connection::answer_bytes() const { return state_->answer_bytes; }

namespace {

using State = Connection::State;
using asio::ip::udp;
using CallResult = Result<Dict, AdminError>;

constexpr auto kAwait = asio::experimental::as_tuple(asio::use_awaitable);
// Bounds the discarding of waiting datagrams before a send.
constexpr int kMaxDiscarded = 1024;
// How many abandoned request numbers are remembered.
constexpr std::size_t kMaxAbandoned = 1024;

AdminError udp_error(const asio::error_code& ec) {
  return AdminError::NetworkOperation{ec.message()};
}

// The daemon's address: an IPv4 or IPv6 literal and nothing else. An IPv6
// literal may end in a zone ("fe80::1%eth0", "fe80::1%2"): an interface that
// exists, or an interface number. Checked here because Asio takes any other
// zone text as zone 0 ("::1%junk/64"), and its C-string parser would end the
// text at a NUL byte ("127.0.0.1\0junk", possible from a config file).
std::optional<asio::ip::address> parse_address_literal(const std::string& text) {
  if (text.find('\0') != std::string::npos) return std::nullopt;
  if (const auto percent = text.find('%'); percent != std::string::npos) {
    const std::string zone = text.substr(percent + 1);
    unsigned index = 0;
    const auto [end, ec] = std::from_chars(zone.data(), zone.data() + zone.size(), index);
    const bool number =
        !zone.empty() && ec == std::errc() && end == zone.data() + zone.size() && index <= INT_MAX;
    if (!number && (zone.empty() || ::if_nametoindex(zone.c_str()) == 0)) return std::nullopt;
  }
  asio::error_code ec;
  asio::ip::address address = asio::ip::make_address(text, ec);
  if (ec) return std::nullopt;
  return address;
}

std::uint64_t random_seed() {
  std::random_device device;
  std::mt19937_64 engine((static_cast<std::uint64_t>(device()) << 32) | device());
  return std::uniform_int_distribution<std::uint64_t>(0, kTxidSeedBound - 1)(engine);
}

// Reads and drops every datagram already waiting on the socket: answers to
// abandoned calls, and a connection-refused report left by an earlier send.
void discard_waiting(State& state) {
  for (int i = 0; i < kMaxDiscarded; ++i) {
    asio::error_code ec;
    state.socket.receive(asio::buffer(state.receive_buffer), 0, ec);
    if (ec && ec != asio::error::connection_refused) return;
  }
}

void remember_abandoned(State& state, std::uint64_t txid) {
  if (state.abandoned.size() == kMaxAbandoned) state.abandoned.erase(state.abandoned.begin());
  state.abandoned.push_back(txid);
}

void remember_taken(State& state, std::uint64_t txid, std::string_view bytes) {
  state.taken[txid % kTakenSlots] = {txid, bytes.size(), std::hash<std::string_view>{}(bytes),
                                     true};
}

// True when `answer`, received as `bytes` while the request numbered `own`
// waits, belongs to an earlier request and may be passed over: a late answer
// to an abandoned request, or a second copy of an answer taken for one of
// the latest kTakenSlots request numbers. Any other earlier number is the
// daemon's fault and fails the check of `own`.
bool is_stale_answer(const State& state, const Dict& answer, std::string_view bytes,
                     std::uint64_t own) {
  const std::optional<std::uint64_t> txid = answer_txid_number(answer);
  if (!txid || *txid == own) return false;
  if (own - *txid <= kTakenSlots) {  // wraps to a large number when *txid > own
    const TakenAnswer& taken = state.taken[*txid % kTakenSlots];
    if (taken.used && taken.txid == *txid && taken.size == bytes.size() &&
        taken.hash == std::hash<std::string_view>{}(bytes)) {
      return true;
    }
  }
  return std::ranges::find(state.abandoned, *txid) != state.abandoned.end();
}

void arm_timer(const std::shared_ptr<State>& state, std::chrono::steady_clock::time_point at);

// Expires every registered call whose limit has passed, then arms the timer
// for the earliest limit still to come.
void on_timer(const std::shared_ptr<State>& state) {
  const auto now = std::chrono::steady_clock::now();
  // One call at a time, searching afresh after each: emitting a signal may
  // end calls and so change the registry.
  for (;;) {
    auto due = std::find_if(state->limits.begin(), state->limits.end(),
                            [now](const CallLimit* l) { return !l->expired && l->at <= now; });
    if (due == state->limits.end()) break;
    (*due)->expired = true;
    (*due)->signal.emit(asio::cancellation_type::all);
  }
  std::optional<std::chrono::steady_clock::time_point> next;
  for (const CallLimit* l : state->limits) {
    if (!l->expired && (!next || l->at < *next)) next = l->at;
  }
  if (next) arm_timer(state, *next);
}

// Makes sure the timer fires no later than `at`.
void arm_timer(const std::shared_ptr<State>& state, std::chrono::steady_clock::time_point at) {
  if (state->armed_for && *state->armed_for <= at) return;
  state->timer.expires_at(at);  // completes an earlier wait as aborted
  state->armed_for = at;
  const std::uint64_t arm = ++state->arm_count;
  state->timer.async_wait([weak = std::weak_ptr<State>(state), arm](const asio::error_code& ec) {
    const std::shared_ptr<State> s = weak.lock();
    if (ec || s == nullptr || s->arm_count != arm) return;
    s->armed_for.reset();
    on_timer(s);
  });
}

// The time limit of one call, registered with the connection's timer for the
// call's life. The call checks expired() before each wait, so a limit that
// passes between two waits is not missed.
class Deadline {
 public:
  Deadline(const std::shared_ptr<State>& state, std::chrono::milliseconds limit)
      : state_(*state), limit_(limit) {
    call_.at = std::chrono::steady_clock::now() + limit;
    state_.limits.push_back(&call_);
    arm_timer(state, call_.at);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  ~Deadline() {
    // Drop the cancellation handler of the last wait, which refers to the
    // socket or lock, and leave the registry; the timer stays armed for
    // whoever comes next.
    call_.signal.slot().clear();
    std::erase(state_.limits, &call_);
  }

  bool expired() const { return call_.expired; }
  AdminError timeout() const { return AdminError::TimeOut{limit_}; }
  // The completion token of every wait of the call.
  auto token() { return asio::bind_cancellation_slot(call_.signal.slot(), kAwait); }

 private:
  State& state_;
  std::chrono::milliseconds limit_;
  CallLimit call_;
};

// Sends `request`, takes its answer and checks txid and error field.
asio::awaitable<CallResult> exchange(State& state, Deadline& deadline, const std::string& bytes,
                                     std::uint64_t txid, const std::string& txid_text) {
  if (deadline.expired()) co_return deadline.timeout();
  AsyncLock::Guard guard = state.lock.try_lock();
  if (!guard.owns_lock()) {
    auto [lock_error] = co_await state.lock.async_acquire(deadline.token());
    if (lock_error) co_return deadline.timeout();  // only cancellation fails the wait
    guard = state.lock.adopt();
  }

  if (state.unclean) {
    remember_abandoned(state, *state.unclean);
    discard_waiting(state);
  }
  // Any early return below may leave an answer or an error report behind.
  state.unclean = txid;
  if (deadline.expired()) co_return deadline.timeout();
  // A datagram socket takes a send at once unless its buffer is full: only
  // then is the send left to wait, which spares every call a trip through
  // the scheduler.
  asio::error_code send_error;
  state.socket.send(asio::buffer(bytes), 0, send_error);
  if (send_error == asio::error::would_block) {
    std::tie(send_error, std::ignore) =
        co_await state.socket.async_send(asio::buffer(bytes), deadline.token());
    if (deadline.expired()) co_return deadline.timeout();
  }
  if (send_error) co_return udp_error(send_error);

  for (;;) {
    if (deadline.expired()) co_return deadline.timeout();
    auto [receive_error, received] =
        co_await state.socket.async_receive(asio::buffer(state.receive_buffer), deadline.token());
    if (deadline.expired()) co_return deadline.timeout();
    if (receive_error) co_return udp_error(receive_error);
    const std::string_view datagram(state.receive_buffer.data(), received);
    Result<Dict, AdminError> answer = parse_answer(datagram);
    if (!answer) co_return answer;
    if (is_stale_answer(state, *answer, datagram, txid)) continue;
    if (auto ok = check_txid(*answer, txid_text); !ok) co_return std::move(ok).error();
    state.unclean.reset();  // the answer to this request was taken
    remember_taken(state, txid, datagram);
    state.answer_bytes += received;
    if (auto ok = check_error_field(*answer); !ok) co_return std::move(ok).error();
    co_return answer;
  }
}

asio::awaitable<CallResult> limited_call(std::shared_ptr<State> state, std::string name, Dict args,
                                         std::chrono::milliseconds limit, bool no_auth) {
  Deadline deadline(state, limit);
  std::uint64_t txid = state->txid_counter.fetch_add(1);
  std::string txid_text = std::to_string(txid);
  if (no_auth || state->password.empty()) {
    const std::string request = plain_request(name, std::move(args), txid_text);
    co_return co_await exchange(*state, deadline, request, txid, txid_text);
  }

  const std::string cookie_request = plain_request("cookie", Dict{}, txid_text);
  auto cookie_answer = co_await exchange(*state, deadline, cookie_request, txid, txid_text);
  if (!cookie_answer) co_return cookie_answer;
  auto cookie = cookie_of(*cookie_answer);
  if (!cookie) co_return std::move(cookie).error();

  txid = state->txid_counter.fetch_add(1);
  txid_text = std::to_string(txid);
  const std::string request =
      authenticated_request(name, std::move(args), *cookie, state->password, txid_text);
  co_return co_await exchange(*state, deadline, request, txid, txid_text);
}

Result<Dict, ErrorReport> available_functions(Dict& answer) {
  auto entry = get_entry_dict(answer, "availableFunctions");
  if (!entry) return std::move(entry).error();
  return std::move(answer.find("availableFunctions")->second.dict());
}

}  // namespace

// call() and invoke() are plain functions returning the lazily started
// limited_call(), which owns copies of everything it uses: no coroutine frame
// of their own per call.
asio::awaitable<CallResult> call(Connection conn, std::string name, Dict args,
                                 std::chrono::milliseconds limit, bool no_auth) {
  return limited_call(ConnectionAccess::state(conn), std::move(name), std::move(args), limit,
                      no_auth);
}

asio::awaitable<CallResult> invoke(Connection conn, std::string name, Dict args) {
  return call(std::move(conn), std::move(name), std::move(args), kCallLimit, false);
}

asio::awaitable<Result<Connection, AdminError>> connect(asio::any_io_executor blocking,
                                                        std::optional<Opts> opts,
                                                        ConnectSettings settings) {
  auto options = co_await load_options(std::move(blocking), std::move(opts));
  if (!options) co_return std::move(options).error();

  const std::optional<asio::ip::address> parsed = parse_address_literal(options->addr);
  if (!parsed) co_return fail(AdminError::BadNetworkAddress{"invalid IP address syntax"});
  const asio::ip::address& address = *parsed;

  auto state = std::make_shared<State>(co_await asio::this_coro::executor, options->password,
                                       settings.txid_seed ? *settings.txid_seed : random_seed());
  // The socket's family follows the daemon's address, so an IPv6 daemon is
  // reachable; it is bound to that family's wildcard address, any port.
  const udp protocol = address.is_v6() ? udp::v6() : udp::v4();
  asio::error_code ec;
  state->socket.open(protocol, ec);
  if (!ec) state->socket.bind(udp::endpoint(protocol, 0), ec);
  if (!ec) state->socket.connect(udp::endpoint(address, options->port), ec);
  // Non-blocking mode lets discard_waiting() read without waiting.
  if (!ec) state->socket.non_blocking(true, ec);
  if (ec) co_return udp_error(ec);

  Connection conn = ConnectionAccess::make(state);
  if (!(co_await call(conn, "ping", Dict{}, kProbeLimit, true))) {
    co_return fail(AdminError::ConnectError{*options});
  }
  if (!state->password.empty()) {
    if (!(co_await call(conn, "AuthorizedPasswords_list", Dict{}, kCallLimit, false))) {
      co_return fail(AdminError::AuthError{*options});
    }
  }

  std::vector<Func> catalogue;
  const std::uint64_t before_catalogue = state->answer_bytes;
  for (std::int64_t page = 0;; ++page) {
    if (auto allowed =
            next_page_allowed("Admin_availableFunctions", page,
                              state->answer_bytes - before_catalogue, kMaxCatalogueBytes);
        !allowed) {
      co_return fail(AdminError::Protocol{std::move(allowed).error()});
    }
    Dict args;
    args.emplace("page", Value(page));
    auto answer =
        co_await call(conn, "Admin_availableFunctions", std::move(args), kCallLimit, false);
    if (!answer) co_return std::move(answer).error();
    auto functions = available_functions(*answer);
    if (!functions) {
      ErrorReport report("Failed getting availableFunctions " + functions.error().message());
      for (const auto& cause : functions.error().causes()) {
        report = std::move(report).caused_by(cause);
      }
      co_return fail(AdminError::Protocol{std::move(report)});
    }
    if (functions->empty()) break;
    if (auto ok = parse_function_page(catalogue, *functions); !ok) {
      co_return fail(AdminError::Protocol{std::move(ok).error()});
    }
  }
  sort_catalogue(catalogue);
  state->functions = std::move(catalogue);
  co_return conn;
}

}  // namespace vvv
