#include "admin/connection.h"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <functional>

#include "admin/paging.h"
#include "bencode/codec.h"

namespace vvv {
namespace {

using namespace std::chrono_literals;
using asio::ip::udp;
using Clock = std::chrono::steady_clock;
constexpr auto kAwait = asio::experimental::as_tuple(asio::use_awaitable);

// The function a request calls: "q", or "aq" for an authenticated request.
std::string function_of(const Dict& request) {
  const Value* q = get(request, "q");
  if (q != nullptr && q->kind() == Kind::String && q->bytes() == "auth") q = get(request, "aq");
  return q != nullptr && q->kind() == Kind::String ? q->bytes() : "";
}

std::string txid_of(const Dict& request) {
  const Value* txid = get(request, "txid");
  return txid != nullptr && txid->kind() == Kind::String ? txid->bytes() : "";
}

// An answer to `request`: `entries` plus the request's txid.
std::string answer(const Dict& request, Dict entries = {}) {
  entries.insert_or_assign("txid", Value(txid_of(request)));
  return encode_to_bytes(Value(std::move(entries)));
}

// What a healthy daemon with an empty catalogue answers.
std::vector<std::string> healthy(const Dict& request) {
  const std::string name = function_of(request);
  Dict entries;
  if (name == "cookie") entries.emplace("cookie", Value("c00k"));
  if (name == "Admin_availableFunctions") entries.emplace("availableFunctions", Value(Dict{}));
  return {answer(request, std::move(entries))};
}

// A scripted daemon on a UDP socket of the test's io_context: each request
// datagram is recorded and answered with the datagrams the script returns.
class FakeDaemon {
 public:
  using Script = std::function<std::vector<std::string>(const Dict& request)>;

  FakeDaemon(asio::io_context& ctx, Script script,
             const udp::endpoint& where = {asio::ip::address_v4::loopback(), 0})
      : socket_(ctx, where), script_(std::move(script)) {
    asio::co_spawn(ctx, serve(), [](std::exception_ptr) {});
  }

  std::uint16_t port() const { return socket_.local_endpoint().port(); }
  // Sends a datagram to the client that sent the last request.
  void send(const std::string& bytes) { socket_.send_to(asio::buffer(bytes), peer_); }
  void close() { socket_.close(); }

  std::vector<std::string> requests;

 private:
  asio::awaitable<void> serve() {
    std::vector<char> buffer(65536);
    while (true) {
      auto [ec, n] = co_await socket_.async_receive_from(asio::buffer(buffer), peer_, kAwait);
      if (ec) co_return;
      requests.emplace_back(buffer.data(), n);
      auto decoded = decode_bytes(requests.back());
      const Dict request = decoded && decoded->kind() == Kind::Dict ? decoded->dict() : Dict{};
      for (const auto& reply : script_(request)) {
        co_await socket_.async_send_to(asio::buffer(reply), peer_, kAwait);
      }
    }
  }

  udp::socket socket_;
  udp::endpoint peer_;
  Script script_;
};

// Runs `task` on `ctx` until it ends (the fake daemon keeps waiting).
template <class T>
T run(asio::io_context& ctx, asio::awaitable<T> task) {
  std::optional<T> result;
  asio::co_spawn(
      ctx, [&]() -> asio::awaitable<void> { result.emplace(co_await std::move(task)); },
      [&](std::exception_ptr e) {
        ctx.stop();
        if (e) std::rethrow_exception(e);
      });
  ctx.restart();
  ctx.run();
  return std::move(*result);
}

asio::awaitable<bool> pause_for(std::chrono::milliseconds duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(kAwait);
  co_return true;
}

class ConnectionTest : public ::testing::Test {
 protected:
  Result<Connection, AdminError> open(const FakeDaemon& daemon, std::optional<std::string> password,
                                      std::optional<std::uint64_t> seed = 1000,
                                      std::string addr = "127.0.0.1") {
    Opts opts = password ? opts_from_args(addr, daemon.port(), password, {})
                         : anonymous_opts_from_args(addr, daemon.port(), {}, {});
    return run(ctx_, connect(ctx_.get_executor(), opts, ConnectSettings{.txid_seed = seed}));
  }
  Connection open_ok(const FakeDaemon& daemon, std::optional<std::string> password,
                     std::optional<std::uint64_t> seed = 1000) {
    auto conn = open(daemon, std::move(password), seed);
    if (!conn) ADD_FAILURE() << conn.error().message();
    return *conn;
  }
  Result<Dict, AdminError> invoke_now(const Connection& conn, std::string name, Dict args = {}) {
    return run(ctx_, invoke(conn, std::move(name), std::move(args)));
  }
  std::string connect_error(std::uint16_t port) {
    return "Could not find morlen (127.0.0.1:" + std::to_string(port) +
           "), see: https://morlen.example/doc/admin-tool#connecting";
  }

  asio::io_context ctx_;
};

TEST_F(ConnectionTest, PlainCallsSendExactBytes) {
  FakeDaemon daemon(ctx_, healthy);
  Connection conn = open_ok(daemon, std::nullopt);
  EXPECT_TRUE(conn.password().empty());
  Dict args;
  args.emplace("x", Value(1));
  auto result = invoke_now(conn, "Foo", std::move(args));
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_EQ(*result, (Dict{{"txid", Value("1002")}}));  // the whole answer is returned
  EXPECT_EQ(daemon.requests, (std::vector<std::string>{
                                 "d4:argsde1:q4:ping4:txid4:1000e",
                                 "d4:argsd4:pagei0ee1:q24:Admin_availableFunctions4:txid4:1001e",
                                 "d4:argsd1:xi1ee1:q3:Foo4:txid4:1002e",
                             }));
}

TEST_F(ConnectionTest, AuthenticatedCallsSendExactBytes) {
  FakeDaemon daemon(ctx_, healthy);
  Connection conn = open_ok(daemon, "pw", 500);
  // ping 500; password check 501, 502; catalogue page 503, 504.
  EXPECT_EQ(conn.next_txid(), 505u);
  Dict args;
  args.emplace("x", Value(1));
  ASSERT_TRUE(invoke_now(conn, "Foo", std::move(args)).ok());
  EXPECT_EQ(conn.next_txid(), 507u);
  ASSERT_EQ(daemon.requests.size(), 7u);
  EXPECT_EQ(daemon.requests[0],
            "d4:argsde1:q4:ping4:txid3:500e");  // the probe is never authenticated
  EXPECT_EQ(daemon.requests[1], "d4:argsde1:q6:cookie4:txid3:501e");
  EXPECT_EQ(daemon.requests[5], "d4:argsde1:q6:cookie4:txid3:505e");
  // Digests computed independently (Python hashlib): sha256("pwc00k") =
  // ea2acbaf..., then sha256 of the request encoded with it.
  EXPECT_EQ(daemon.requests[6],
            "d2:aq3:Foo4:argsd1:xi1ee6:cookie4:c00k4:hash64:"
            "c035f7d4155215833f16638533adb6689c8bbe6b66bf164af5fb866aa383ec30"
            "1:q4:auth4:txid3:506e");
}

TEST_F(ConnectionTest, LoadsCatalogueUntilEmptyPage) {
  auto func = [](const char* type) {
    Dict description;
    description.emplace("required", Value(1));
    description.emplace("type", Value(type));
    return Value(Dict{{"a", Value(std::move(description))}});
  };
  std::vector<Dict> pages = {Dict{{"Z", func("Int")}, {"B", func("String")}},
                             Dict{{"A", func("List")}}, Dict{}};
  FakeDaemon daemon(ctx_, [&](const Dict& request) {
    if (function_of(request) != "Admin_availableFunctions") return healthy(request);
    std::int64_t page = get(get(request, "args")->dict(), "page")->integer();
    Dict entries;
    entries.emplace("availableFunctions", Value(pages.at(static_cast<std::size_t>(page))));
    return std::vector<std::string>{answer(request, std::move(entries))};
  });
  Connection conn = open_ok(daemon, std::nullopt);
  std::vector<std::string> names;
  for (const auto& f : conn.functions()) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "Z"}));
  EXPECT_EQ(conn.functions()[0].args, (std::vector<Arg>{{"a", true, ArgType::List}}));
  EXPECT_EQ(daemon.requests.size(), 4u);  // ping and pages 0, 1, 2
}

TEST_F(ConnectionTest, CatalogueStopsAtItsByteLimit) {
  // Every page is full of distinct functions and another always follows: the
  // catalogue is read only until its answers pass kMaxCatalogueBytes.
  std::size_t page_size = 0;
  FakeDaemon daemon(ctx_, [&](const Dict& request) {
    if (function_of(request) != "Admin_availableFunctions") return healthy(request);
    const std::int64_t page = get(get(request, "args")->dict(), "page")->integer();
    Dict functions;
    for (int i = 0; i < 4000; ++i) {
      functions.emplace(std::to_string(1000000 + page * 10000 + i), Value(Dict{}));
    }
    Dict entries;
    entries.emplace("availableFunctions", Value(std::move(functions)));
    std::string reply = answer(request, std::move(entries));
    page_size = reply.size();
    return std::vector<std::string>{std::move(reply)};
  });
  auto conn = open(daemon, std::nullopt);
  ASSERT_FALSE(conn.ok());
  EXPECT_EQ(conn.error().message(),
            "Encoding error: Admin_availableFunctions still had more after 1 MiB");
  // A page is asked for while the earlier ones took at most the limit (all
  // pages have one size: names and txids of equal length).
  const std::size_t pages = daemon.requests.size() - 1;  // after the ping
  EXPECT_LE((pages - 1) * page_size, kMaxCatalogueBytes);
  EXPECT_GT(pages * page_size, kMaxCatalogueBytes);
}

TEST_F(ConnectionTest, ConnectFailures) {
  Dict bad_type;
  bad_type.emplace("a", Value(Dict{{"type", Value("int")}, {"required", Value(1)}}));
  struct Case {
    const char* name;
    std::optional<std::string> password;
    FakeDaemon::Script script;
    std::string expected;  // "{port}" stands for the daemon's port
  };
  auto failing = [](std::string function, Dict entries) -> FakeDaemon::Script {
    return [=](const Dict& request) {
      if (function_of(request) == function)
        return std::vector<std::string>{answer(request, entries)};
      return healthy(request);
    };
  };
  const Case cases[] = {
      {"probe answered with an error", std::nullopt, failing("ping", {{"error", Value("x")}}),
       "Could not find morlen (127.0.0.1:{port}), see: "
       "https://morlen.example/doc/admin-tool#connecting"},
      {"wrong password", "pw",
       failing("AuthorizedPasswords_list", {{"error", Value("Auth failed.")}}),
       "Could not authenticate with MORLEN (127.0.0.1:{port}), see: "
       "https://morlen.example/doc/admin-tool#authentication-issues"},
      {"no cookie on the password check", "pw", failing("cookie", {}),
       "Could not authenticate with MORLEN (127.0.0.1:{port}), see: "
       "https://morlen.example/doc/admin-tool#authentication-issues"},
      {"catalogue call fails", std::nullopt,
       failing("Admin_availableFunctions", {{"error", Value("busy")}}), "Remote call error: busy"},
      {"catalogue entry missing", std::nullopt, failing("Admin_availableFunctions", {}),
       "Encoding error: Failed getting availableFunctions Missing entry availableFunctions"},
      {"catalogue entry not a dict", std::nullopt,
       failing("Admin_availableFunctions", {{"availableFunctions", Value(List{})}}),
       "Encoding error: Failed getting availableFunctions Incorrect type"},
      {"catalogue page malformed", std::nullopt,
       failing("Admin_availableFunctions", {{"availableFunctions", Value(Dict{{"F", bad_type}})}}),
       "Encoding error: Function F argument a: invalid type int"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDaemon daemon(ctx_, c.script);
    auto conn = open(daemon, c.password);
    ASSERT_FALSE(conn.ok());
    std::string expected = c.expected;
    if (auto at = expected.find("{port}"); at != std::string::npos) {
      expected.replace(at, 6, std::to_string(daemon.port()));
    }
    EXPECT_EQ(conn.error().message(), expected);
  }
}

TEST_F(ConnectionTest, BadAddresses) {
  using namespace std::string_literals;
  // A zone must name an interface that exists or be a number; the text ends
  // where the string ends, not at a NUL byte.
  for (const std::string& addr :
       {"localhost"s, "[::1]"s, "127.0.0.1:11234"s, "127.1"s, ""s, "127.0.0.1\0junk"s, "::1%"s,
        "::1%junk/64"s, "::1%no-such-interface"s, "::1%99999999999"s, "::1%2147483648"s,
        "::1%4294967295"s, "::1%-1"s, "::1%1junk"s, "127.0.0.1%lo"s}) {
    SCOPED_TRACE(addr);
    auto conn = run(ctx_, connect(ctx_.get_executor(), opts_from_args(addr, 1, {}, {})));
    ASSERT_FALSE(conn.ok());
    EXPECT_EQ(conn.error().message(), "Address parse error: invalid IP address syntax");
  }
  // Zones that are accepted: the connection then fails for want of a daemon
  // (or of IPv6), not at the address.
  for (const std::string& addr : {"::1%lo"s, "::1%1"s, "::1%2147483647"s}) {
    SCOPED_TRACE(addr);
    auto conn = run(ctx_, connect(ctx_.get_executor(), opts_from_args(addr, 9, {}, {})));
    ASSERT_FALSE(conn.ok());
    EXPECT_NE(conn.error().kind(), AdminError::Kind::BadNetworkAddress);
  }
}

TEST_F(ConnectionTest, SilentDaemonFailsProbeAfterOneSecond) {
  FakeDaemon daemon(ctx_, [](const Dict&) { return std::vector<std::string>{}; });
  const auto start = Clock::now();
  auto conn = open(daemon, "pw");
  const auto elapsed = Clock::now() - start;
  ASSERT_FALSE(conn.ok());
  EXPECT_EQ(conn.error().message(), connect_error(daemon.port()));
  EXPECT_GE(elapsed, 1s);
  EXPECT_LT(elapsed, 5s);
  EXPECT_EQ(daemon.requests.size(), 1u);
}

TEST_F(ConnectionTest, StoppedDaemonIsRefusedPromptly) {
  std::uint16_t port;
  {
    udp::socket probe(ctx_, udp::endpoint(asio::ip::address_v4::loopback(), 0));
    port = probe.local_endpoint().port();
  }
  auto refused = run(ctx_, connect(ctx_.get_executor(), opts_from_args("127.0.0.1", port, {}, {})));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), connect_error(port));

  FakeDaemon daemon(ctx_, healthy);
  Connection conn = open_ok(daemon, std::nullopt);
  daemon.close();
  const auto start = Clock::now();
  auto result = invoke_now(conn, "Foo");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "UDP error: Connection refused");
  EXPECT_LT(Clock::now() - start, 5s);
}

// A request too large for one UDP datagram fails its send; the call ends
// there, with the system's text, instead of waiting for an answer.
TEST_F(ConnectionTest, FailedSendEndsTheCallAtOnce) {
  FakeDaemon daemon(ctx_, healthy);
  Connection conn = open_ok(daemon, std::nullopt);
  Dict args;
  args.emplace("big", Value(std::string(70000, 'x')));
  auto result = invoke_now(conn, "Foo", std::move(args));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), AdminError::Kind::NetworkOperation);
  EXPECT_EQ(result.error().message(), "UDP error: Message too long");
}

TEST_F(ConnectionTest, AnswerChecks) {
  using Reply = std::function<std::vector<std::string>(const Dict&)>;
  struct Case {
    const char* name;
    std::optional<std::string> password;
    std::string function;  // the call whose answer is replaced
    Reply reply;
    std::string expected;  // empty: success
  };
  auto with = [](Dict entries) -> Reply {
    return [=](const Dict& r) { return std::vector<std::string>{answer(r, entries)}; };
  };
  auto raw = [](std::string bytes) -> Reply {
    return [=](const Dict&) { return std::vector<std::string>{bytes}; };
  };
  // The answer with the number of the request before, which was answered:
  // no late answer, but the daemon's fault.
  const Reply previous = [](const Dict& r) {
    Dict entries{{"txid", Value(std::to_string(std::stoull(txid_of(r)) - 1))}};
    return std::vector<std::string>{encode_to_bytes(Value(std::move(entries)))};
  };
  const Case cases[] = {
      {"list", std::nullopt, "Foo", raw("li1ee"),
       "Encoding error: Response not a dict, response: li1ee"},
      {"not bencode", std::nullopt, "Foo", raw("{}"), "Encoding error: Error parsing response: "},
      {"no txid", std::nullopt, "Foo", raw("d5:error4:nonee"), "Encoding error: txid missing"},
      {"integer txid", std::nullopt, "Foo", raw("d4:txidi1002ee"),
       "Encoding error: Error getting txid Incorrect type"},
      {"foreign txid", std::nullopt, "Foo", raw("d4:txid11:99999999999e"),
       "Broken txid: sent 1002 but received 99999999999"},
      {"txid below the seed", std::nullopt, "Foo", raw("d4:txid3:999e"),
       "Broken txid: sent 1002 but received 999"},
      {"txid of the catalogue call", std::nullopt, "Foo", previous,
       "Broken txid: sent 1002 but received 1001"},
      {"txid of the call's own cookie request", "pw", "Foo", previous,
       "Broken txid: sent 1006 but received 1005"},
      {"integer error", std::nullopt, "Foo", with({{"error", Value(0)}}),
       "Encoding error: Error getting error field: Incorrect type"},
      {"error NoNe", std::nullopt, "Foo", with({{"error", Value("NoNe")}}), ""},
      {"error empty", std::nullopt, "Foo", with({{"error", Value("")}}), ""},
      {"remote error", std::nullopt, "Foo", with({{"error", Value("no such function")}}),
       "Remote call error: no such function"},
      {"cookie missing", "pw", "cookie", with({}), "Encoding error: cookie missing"},
      {"cookie not text", "pw", "cookie", with({{"cookie", Value(7)}}),
       "Encoding error: Error getting cookie: Incorrect type"},
      {"cookie call error", "pw", "cookie", with({{"error", Value("boom")}}),
       "Remote call error: boom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool connected = false;
    FakeDaemon daemon(ctx_, [&](const Dict& request) {
      if (connected && function_of(request) == c.function) return c.reply(request);
      return healthy(request);
    });
    Connection conn = open_ok(daemon, c.password);
    connected = true;
    auto result = invoke_now(conn, "Foo");
    if (c.expected.empty()) {
      EXPECT_TRUE(result.ok()) << result.error().message();
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().message().substr(0, c.expected.size()), c.expected);
    }
  }
}

TEST_F(ConnectionTest, LateAnswersDoNotPoisonLaterCalls) {
  std::vector<std::string> held;
  FakeDaemon daemon(ctx_, [&](const Dict& request) {
    const std::string name = function_of(request);
    if (name == "Slow") {
      held.push_back(answer(request));
      return std::vector<std::string>{};
    }
    if (name == "AfterLate") {  // the late answer arrives while this call waits
      std::vector<std::string> replies = std::exchange(held, {});
      replies.push_back(answer(request, {{"late", Value(0)}}));
      return replies;
    }
    if (name == "Twice") return std::vector<std::string>(2, answer(request));
    return healthy(request);
  });
  Connection conn = open_ok(daemon, "pw");

  // The second copy of an answer is read by the next call, and passed over.
  ASSERT_TRUE(invoke_now(conn, "Twice").ok());
  auto after_twice = invoke_now(conn, "Foo");
  ASSERT_TRUE(after_twice.ok()) << after_twice.error().message();

  auto timed_out = run(ctx_, call(conn, "Slow", Dict{}, 200ms, false));
  ASSERT_FALSE(timed_out.ok());
  EXPECT_EQ(timed_out.error().message(), "Timeout occured: 0.2s");
  auto next = invoke_now(conn, "AfterLate");
  ASSERT_TRUE(next.ok()) << next.error().message();
  EXPECT_TRUE(has(*next, "late"));

  // Late datagrams already waiting before the next request is sent are
  // discarded, even one that is not an answer at all.
  ASSERT_FALSE(run(ctx_, call(conn, "Slow", Dict{}, 200ms, false)).ok());
  daemon.send(held.back());
  daemon.send("late junk");
  run(ctx_, pause_for(100ms));
  auto after = invoke_now(conn, "Foo");
  ASSERT_TRUE(after.ok()) << after.error().message();
}

// A second copy of an answer is skipped however many calls came between, as
// long as its number is one of the latest 1024; an older one is a daemon
// fault like any other earlier number.
TEST_F(ConnectionTest, SecondCopiesOfRecentAnswersAreSkipped) {
  std::string kept;         // the answer to "Keep"
  std::string kept_cookie;  // the answer to the cookie request just before it
  std::string last_cookie;
  std::vector<std::string> ahead;  // sent ahead of the answer to the next request
  FakeDaemon daemon(ctx_, [&](const Dict& request) {
    std::vector<std::string> replies = healthy(request);
    if (function_of(request) == "cookie") last_cookie = replies.back();
    if (function_of(request) == "Keep") {
      kept = replies.back();
      kept_cookie = last_cookie;
    }
    replies.insert(replies.begin(), ahead.begin(), ahead.end());
    ahead.clear();
    return replies;
  });
  Connection conn = open_ok(daemon, "pw");  // a call takes two numbers: cookie, request
  ASSERT_TRUE(invoke_now(conn, "Keep").ok());
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(invoke_now(conn, "Foo").ok());
  ahead = {kept};  // 21 numbers back
  auto skipped = invoke_now(conn, "Foo");
  EXPECT_TRUE(skipped.ok()) << skipped.error().message();
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(invoke_now(conn, "Foo").ok());
  ahead = {kept, kept_cookie};  // 1023 and 1024 numbers back
  auto still_skipped = invoke_now(conn, "Foo");
  EXPECT_TRUE(still_skipped.ok()) << still_skipped.error().message();
  ahead = {kept};  // 1025 numbers back
  auto forgotten = invoke_now(conn, "Foo");
  ASSERT_FALSE(forgotten.ok());
  EXPECT_TRUE(forgotten.error().message().starts_with("Broken txid: sent "))
      << forgotten.error().message();
}

// A datagram with an earlier number is skipped only when it is the very
// answer taken for it: the same size and number but other bytes is a fault.
TEST_F(ConnectionTest, ChangedCopyOfAnEarlierAnswerIsBrokenTx) {
  std::string marked;  // the answer to "Mark"
  std::string ahead;   // sent ahead of the answer to the next request
  FakeDaemon daemon(ctx_, [&](const Dict& request) {
    std::vector<std::string> replies;
    if (!ahead.empty()) replies.push_back(std::exchange(ahead, {}));
    if (function_of(request) == "Mark") {
      Dict entries;
      entries.emplace("v", Value("a"));
      marked = answer(request, std::move(entries));
      replies.push_back(marked);
    } else {
      replies.push_back(healthy(request).back());
    }
    return replies;
  });
  Connection conn = open_ok(daemon, std::nullopt);
  ASSERT_TRUE(invoke_now(conn, "Mark").ok());
  ahead = marked;
  auto same = invoke_now(conn, "Foo");
  EXPECT_TRUE(same.ok()) << same.error().message();
  ahead = marked;
  ahead[ahead.find("1:a") + 2] = 'b';
  auto changed = invoke_now(conn, "Foo");
  ASSERT_FALSE(changed.ok());
  EXPECT_TRUE(changed.error().message().starts_with("Broken txid: sent "))
      << changed.error().message();
}

// Only the latest 1024 abandoned requests are remembered: a late answer to
// an older one is a daemon fault like any other earlier number.
TEST_F(ConnectionTest, RemembersTheLatestAbandonedRequests) {
  std::vector<std::string> held;
  std::string late;  // sent ahead of the answer to the next request
  FakeDaemon daemon(ctx_, [&](const Dict& request) {
    if (function_of(request) == "Slow") {
      held.push_back(answer(request));
      return std::vector<std::string>{};
    }
    std::vector<std::string> replies = healthy(request);
    if (!late.empty()) replies.insert(replies.begin(), std::exchange(late, {}));
    return replies;
  });
  Connection conn = open_ok(daemon, std::nullopt);
  for (int i = 0; i < 1025; ++i) {
    ASSERT_FALSE(run(ctx_, call(conn, "Slow", Dict{}, 1ms, false)).ok());
  }
  late = held[1];
  auto skipped = invoke_now(conn, "Foo");
  EXPECT_TRUE(skipped.ok()) << skipped.error().message();
  late = held[0];
  auto forgotten = invoke_now(conn, "Foo");
  ASSERT_FALSE(forgotten.ok());
  EXPECT_TRUE(forgotten.error().message().starts_with("Broken txid: sent "))
      << forgotten.error().message();
}

TEST_F(ConnectionTest, AbandonedCallReleasesTheLock) {
  FakeDaemon daemon(ctx_, [&](const Dict& request) {
    if (function_of(request) == "Slow") return std::vector<std::string>{};
    return healthy(request);
  });
  Connection conn = open_ok(daemon, std::nullopt);
  // Two calls at once: the second waits for the lock the first holds until
  // its time limit passes.
  auto succeeded = [](asio::awaitable<Result<Dict, AdminError>> call) -> asio::awaitable<bool> {
    co_return (co_await std::move(call)).ok();
  };
  auto both = run(ctx_, [&]() -> asio::awaitable<std::tuple<bool, bool>> {
    using namespace asio::experimental::awaitable_operators;
    co_return co_await (succeeded(call(conn, "Slow", Dict{}, 300ms, true)) &&
                        succeeded(call(conn, "Foo", Dict{}, 2000ms, true)));
  }());
  EXPECT_FALSE(std::get<0>(both));
  EXPECT_TRUE(std::get<1>(both));
}

// Every call keeps its own limit, whatever the limits of the calls before it
// or beside it: a short limit after longer ones, or one waiting for the lock
// behind a call with a longer limit, still ends its call on time.
TEST_F(ConnectionTest, EachCallKeepsItsOwnLimit) {
  FakeDaemon daemon(ctx_, [&](const Dict& request) {
    if (function_of(request) == "Slow") return std::vector<std::string>{};
    return healthy(request);
  });
  Connection conn = open_ok(daemon, std::nullopt);
  run(ctx_, pause_for(1100ms));               // past the opening probe's 1 s limit
  ASSERT_TRUE(invoke_now(conn, "Foo").ok());  // a call with the default 10 s limit

  auto started = std::chrono::steady_clock::now();
  auto short_one = run(ctx_, call(conn, "Slow", Dict{}, 200ms, true));
  ASSERT_FALSE(short_one.ok());
  EXPECT_EQ(short_one.error().message(), "Timeout occured: 0.2s");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

  auto message =
      [](asio::awaitable<Result<Dict, AdminError>> call) -> asio::awaitable<std::string> {
    auto result = co_await std::move(call);
    co_return result.ok() ? std::string("ok") : result.error().message();
  };
  started = std::chrono::steady_clock::now();
  auto both = run(ctx_, [&]() -> asio::awaitable<std::tuple<std::string, std::string>> {
    using namespace asio::experimental::awaitable_operators;
    co_return co_await (message(call(conn, "Slow", Dict{}, 1500ms, true)) &&
                        message(call(conn, "Foo", Dict{}, 300ms, true)));
  }());
  EXPECT_EQ(std::get<0>(both), "Timeout occured: 1.5s");
  EXPECT_EQ(std::get<1>(both), "Timeout occured: 0.3s");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  ASSERT_TRUE(invoke_now(conn, "Foo").ok());

  // Three at once, the latest limit first: once the earliest has passed, the
  // timer must next fire for the earlier of the other two, not the later.
  auto ended_at = [](asio::awaitable<Result<Dict, AdminError>> call,
                     Clock::time_point from) -> asio::awaitable<Clock::duration> {
    co_await std::move(call);
    co_return Clock::now() - from;
  };
  started = Clock::now();
  auto three = run(ctx_, [&]() -> asio::awaitable<std::tuple<Clock::duration, Clock::duration>> {
    using namespace asio::experimental::awaitable_operators;
    auto [latest, earliest, middle] =
        co_await (ended_at(call(conn, "Slow", Dict{}, 4000ms, true), started) &&
                  ended_at(call(conn, "Slow", Dict{}, 200ms, true), started) &&
                  ended_at(call(conn, "Slow", Dict{}, 500ms, true), started));
    (void)earliest;
    co_return std::tuple{latest, middle};
  }());
  EXPECT_GE(std::get<0>(three), 4000ms);
  EXPECT_LT(std::get<1>(three), 3000ms);  // on time, not at the 4 s limit
}

TEST_F(ConnectionTest, ReachesAnIpv6Daemon) {
  asio::error_code ec;
  udp::socket check(ctx_);
  check.open(udp::v6(), ec);
  if (!ec) check.bind(udp::endpoint(asio::ip::address_v6::loopback(), 0), ec);
  if (ec) GTEST_SKIP() << "no IPv6 loopback: " << ec.message();
  check.close();

  FakeDaemon daemon(ctx_, healthy, udp::endpoint(asio::ip::address_v6::loopback(), 0));
  auto conn = open(daemon, std::nullopt, std::nullopt, "::1");
  ASSERT_TRUE(conn.ok()) << conn.error().message();
  // A random first request number lies below 4000000000.
  auto first = decode_bytes(daemon.requests.at(0));
  ASSERT_TRUE(first.ok());
  EXPECT_LT(std::stoull(txid_of(first->dict())), kTxidSeedBound);
}

}  // namespace
}  // namespace vvv
