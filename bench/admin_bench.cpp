// Cost of an admin call compared with the bare UDP exchange underneath it.
//
// A daemon thread answers on 127.0.0.1 (decoding each request and echoing its
// txid, plus a cookie for "cookie"). A plain invoke is one exchange, an
// authenticated one two; the bare round trips send a pre-encoded request on a
// connected UDP socket of the same kind and block for the answer, with no
// event loop, lock, timer, hashing, encoding or checks.
#include <benchmark/benchmark.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <asio/use_awaitable.hpp>
#include <thread>

#include "admin/connection.h"
#include "bencode/codec.h"

namespace vvv {
namespace {

using asio::ip::udp;

class DaemonThread {
 public:
  DaemonThread() : socket_(io_, udp::endpoint(asio::ip::address_v4::loopback(), 0)) {
    thread_ = std::thread([this] { serve(); });
  }
  ~DaemonThread() {
    udp::socket quit(io_, udp::v4());
    quit.send_to(asio::buffer(std::string("quit")), socket_.local_endpoint());
    thread_.join();
  }
  std::uint16_t port() const { return socket_.local_endpoint().port(); }

 private:
  void serve() {
    std::vector<char> buffer(65536);
    udp::endpoint peer;
    while (true) {
      std::size_t n = socket_.receive_from(asio::buffer(buffer), peer);
      std::string_view datagram(buffer.data(), n);
      if (datagram == "quit") return;
      auto request = decode_bytes(datagram);
      if (!request || request->kind() != Kind::Dict) continue;
      Dict answer;
      if (const Value* txid = get(request->dict(), "txid")) answer.emplace("txid", *txid);
      const Value* q = get(request->dict(), "q");
      if (q != nullptr && *q == Value("auth")) q = get(request->dict(), "aq");
      if (q != nullptr && *q == Value("cookie")) answer.emplace("cookie", Value("1234567890"));
      if (q != nullptr && *q == Value("Admin_availableFunctions")) {
        answer.emplace("availableFunctions", Value(Dict{}));
      }
      socket_.send_to(asio::buffer(encode_to_bytes(Value(std::move(answer)))), peer);
    }
  }

  asio::io_context io_;
  udp::socket socket_;
  std::thread thread_;
};

// Runs `body` as a coroutine on `ctx` to completion.
void run(asio::io_context& ctx, asio::awaitable<void> body) {
  asio::co_spawn(ctx, std::move(body), [](std::exception_ptr e) {
    if (e) std::rethrow_exception(e);
  });
  ctx.restart();
  ctx.run();
}

std::optional<Connection> open(asio::io_context& ctx, std::uint16_t port,
                               std::optional<std::string> password) {
  std::optional<Connection> conn;
  Opts opts = password ? opts_from_args("127.0.0.1", port, password, {})
                       : anonymous_opts_from_args("127.0.0.1", port, {}, {});
  run(ctx, [&]() -> asio::awaitable<void> {
    auto result = co_await connect(ctx.get_executor(), opts);
    if (result) conn = *result;
  }());
  return conn;
}

void invoke_loop(benchmark::State& state, std::optional<std::string> password) {
  DaemonThread daemon;
  asio::io_context ctx;
  std::optional<Connection> conn = open(ctx, daemon.port(), std::move(password));
  if (!conn) {
    state.SkipWithError("connect failed");
    return;
  }
  run(ctx, [&]() -> asio::awaitable<void> {
    for (auto _ : state) {
      auto answer = co_await invoke(*conn, "Core_nodeInfo", Dict{});
      if (!answer) {
        state.SkipWithError(answer.error().message().c_str());
        break;
      }
    }
  }());
}

void BM_InvokePlain(benchmark::State& state) { invoke_loop(state, std::nullopt); }
void BM_InvokeAuthenticated(benchmark::State& state) { invoke_loop(state, "secret"); }

void BM_BareRoundTrip(benchmark::State& state) {
  DaemonThread daemon;
  asio::io_context ctx;
  udp::socket socket(ctx, udp::endpoint(udp::v4(), 0));
  socket.connect(udp::endpoint(asio::ip::address_v4::loopback(), daemon.port()));
  const std::string request = "d4:argsde1:q13:Core_nodeInfo4:txid4:1000e";
  std::vector<char> buffer(kReceiveBufferSize);
  // Blocking calls: the two system calls of a round trip and nothing else.
  for (auto _ : state) {
    asio::error_code send_error, receive_error;
    socket.send(asio::buffer(request), 0, send_error);
    const std::size_t n = socket.receive(asio::buffer(buffer), 0, receive_error);
    if (send_error || receive_error) {
      state.SkipWithError("udp failure");
      break;
    }
    benchmark::DoNotOptimize(n);
  }
}

BENCHMARK(BM_BareRoundTrip)->UseRealTime();
BENCHMARK(BM_InvokePlain)->UseRealTime();
BENCHMARK(BM_InvokeAuthenticated)->UseRealTime();

}  // namespace
}  // namespace vvv
