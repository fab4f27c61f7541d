// Cost of an admin call compared with the bare UDP exchange underneath it.
//
// A daemon thread answers on 127.0.0.1 (decoding each request and echoing its
// txid, plus a cookie for "cookie"). A plain invoke is one exchange, an
// authenticated one two; the bare round trips send a pre-encoded request on a
// connected UDP socket of the same kind and block for the answer, with no
// event loop, lock, timer, hashing, encoding or checks.
//
// Where the two threads run changes a round trip more than anything the
// client does (a wake-up of an idle core, or a context switch), and the
// scheduler places a blocking client differently from one waiting in epoll.
// So each benchmark runs in two fixed placements, its argument: 0 for the
// daemon and the client on separate cores, 1 for both on one core.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <asio/use_awaitable.hpp>
#include <thread>
#include <vector>

#include "admin/connection.h"
#include "bencode/codec.h"

namespace vvv {
namespace {

using asio::ip::udp;

// The first two cores this process may use (one when it has one).
std::vector<int> usable_cores() {
  cpu_set_t set;
  std::vector<int> cores;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE && cores.size() < 2; ++cpu) {
      if (CPU_ISSET(cpu, &set)) cores.push_back(cpu);
    }
  }
  if (cores.empty()) cores.push_back(0);
  return cores;
}

void pin_this_thread(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// Pins the calling (client) thread for the placement `state.range(0)` and
// restores its affinity when done; daemon_core() is where the daemon goes.
class Placement {
 public:
  explicit Placement(const benchmark::State& state) : cores_(usable_cores()) {
    pthread_getaffinity_np(pthread_self(), sizeof saved_, &saved_);
    client_ = state.range(0) == 0 && cores_.size() > 1 ? cores_[1] : cores_[0];
    pin_this_thread(client_);
  }
  ~Placement() { pthread_setaffinity_np(pthread_self(), sizeof saved_, &saved_); }
  Placement(const Placement&) = delete;
  Placement& operator=(const Placement&) = delete;
  int daemon_core() const { return cores_[0]; }

 private:
  std::vector<int> cores_;
  cpu_set_t saved_;
  int client_;
};

class DaemonThread {
 public:
  explicit DaemonThread(int core)
      : socket_(io_, udp::endpoint(asio::ip::address_v4::loopback(), 0)) {
    thread_ = std::thread([this, core] {
      pin_this_thread(core);
      serve();
    });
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

void invoke_loop(benchmark::State& state, std::optional<std::string> password) {
  const Placement placement(state);
  DaemonThread daemon(placement.daemon_core());
  asio::io_context ctx;
  const Opts opts = password ? opts_from_args("127.0.0.1", daemon.port(), password, {})
                             : anonymous_opts_from_args("127.0.0.1", daemon.port(), {}, {});
  // Connecting, the calls and dropping the connection are one coroutine: a
  // connection keeps its deadline timer armed while it lives, and ctx.run()
  // would otherwise wait for the timer after the last call.
  run(ctx, [&]() -> asio::awaitable<void> {
    auto conn = co_await connect(ctx.get_executor(), opts);
    if (!conn) {
      state.SkipWithError("connect failed");
      co_return;
    }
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
  const Placement placement(state);
  DaemonThread daemon(placement.daemon_core());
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

BENCHMARK(BM_BareRoundTrip)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_InvokePlain)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_InvokeAuthenticated)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace
}  // namespace vvv
