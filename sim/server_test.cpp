/*
 * Runs the server loop in its own thread on a loopback port while the test thread acts as client,
 * to show that a delayed answer does not hold up a later request and that an exit rule ends run().
 */
#include "server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "bencode/codec.h"

namespace vvv::sim {
namespace {

// A blocking client socket with a receive time limit.
class Client {
 public:
  explicit Client(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
    // Three seconds, so a lost answer fails the test instead of hanging it.
    timeval tv{3, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On a UDP socket connect only fixes the peer: send needs no address, and datagrams from
    // elsewhere are not received.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      ADD_FAILURE() << "connect";
    }
  }
  ~Client() { ::close(fd_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void send(std::string_view q, std::string_view txid) {
    const std::string bytes = encode_to_bytes(
        Value(Dict{{"args", Value(Dict{})}, {"q", Value(q)}, {"txid", Value(txid)}}));
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }
  // The txid of the next answer, or "" when none came in time.
  std::string receive_txid() {
    char buf[70000];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n < 0) return "";
    auto v = decode_bytes(std::string_view(buf, static_cast<std::size_t>(n)));
    // "?" marks an answer that arrived but is not a dictionary with a txid, which keeps it apart
    // from the "" of a timeout.
    if (!v || v->kind() != Kind::Dict || !has(v->dict(), "txid")) return "?";
    return get(v->dict(), "txid")->bytes();
  }

 private:
  int fd_;
};

TEST(SimServer, ServesOthersWhileALateAnswerWaitsAndStopsOnExit) {
  ASSERT_GE(sodium_init(), 0);
  auto scenario = parse_scenario(nlohmann::json::parse(R"({
    "functions": {"Core_pid": {"answer": {"pid": 1}}, "Core_exit": {"answer": {}}},
    "faults": {"Core_pid": "late:400", "Core_exit": "exit"}
  })"));
  ASSERT_TRUE(scenario.ok());
  // Port 0 takes any free port, so test runs side by side do not clash.
  auto server = UdpServer::open("127.0.0.1", 0);
  ASSERT_TRUE(server.ok()) << server.error().message();
  ASSERT_NE(server->port(), 0);
  Responder responder(std::move(*scenario));
  std::atomic<bool> stop{false};
  std::atomic<bool> ended{false};
  std::thread loop([&] {
    auto status = server->run(responder, nullptr, [&] { return stop.load(); });
    EXPECT_TRUE(status.ok());
    ended = true;
  });

  Client client(server->port());
  const auto start = std::chrono::steady_clock::now();
  client.send("Core_pid", "1");
  client.send("ping", "2");
  EXPECT_EQ(client.receive_txid(), "2");  // the ping is not held up behind the late answer
  EXPECT_EQ(client.receive_txid(), "1");
  // Only a lower bound is checked, since a slow machine may deliver later. The clock starts before
  // the request is sent, so the full 400 ms must have passed.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));

  client.send("Core_exit", "3");
  // Waits at most 100 times 20 ms, about 2 seconds, for the loop to end by itself.
  for (int i = 0; i < 100 && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // EXPECT rather than ASSERT, because returning here would destroy a thread not yet joined and
  // terminate the program.
  EXPECT_TRUE(ended.load());
  stop = true;  // in case the exit rule failed, end the loop anyway
  loop.join();
}

}  // namespace
}  // namespace vvv::sim
