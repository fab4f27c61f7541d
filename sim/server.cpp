/*
 * Opens a bound UDP socket and runs the loop that passes datagrams to a Responder and sends its
 * replies when they are due. Each pass of run() checks stop, sends what is due, waits for a
 * datagram or the next due time, then reads a bounded batch. Replies without a delay go straight
 * to the socket; delayed ones, and those that meet a full socket buffer, wait in a queue ordered
 * by due time. The queue is local to run(), so whatever still waits when it returns is never sent.
 */
#include "server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <queue>
#include <vector>

namespace vvv::sim {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxWaitMs = 100;
// Bounds one batch so that steady traffic cannot keep the loop from due replies and the stop
// check. Datagrams left over stay in the socket, and the next poll returns at once.
constexpr int kReadsPerWake = 64;

struct Pending {
  Clock::time_point due;
  std::uint64_t order;
  std::string bytes;
  sockaddr_storage to;
  socklen_t to_len;
};

// priority_queue keeps its greatest element on top, so the comparison is reversed to put the
// earliest due time there. Equal times fall back to the lower order number, which keeps replies in
// the order they were queued.
struct Later {
  bool operator()(const Pending& a, const Pending& b) const {
    return a.due != b.due ? a.due > b.due : a.order > b.order;
  }
};

ErrorReport system_error(const std::string& what) {
  return ErrorReport(what + ": " + std::strerror(errno));
}

}  // namespace

Result<UdpServer> UdpServer::open(const std::string& addr, std::uint16_t port) {
  sockaddr_storage storage{};
  socklen_t len = 0;
  bool ipv6 = false;
  // Both pointers view the same zeroed storage, and the family that parses decides which is used.
  // inet_pton accepts literals only, so a host name ends in the error below.
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (inet_pton(AF_INET, addr.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    len = sizeof(sockaddr_in);
  } else if (inet_pton(AF_INET6, addr.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    len = sizeof(sockaddr_in6);
    ipv6 = true;
  } else {
    return ErrorReport("not an IP address literal: " + addr);
  }
  const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return system_error("socket");
  if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), len) != 0) {
    // Built before close, which may overwrite errno.
    auto err = system_error("bind " + addr + " port " + std::to_string(port));
    ::close(fd);
    return err;
  }
  // With port 0 the kernel picks the port, so the real number has to be read back from the socket.
  sockaddr_storage bound{};
  socklen_t bound_len = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &bound_len) != 0) {
    auto err = system_error("getsockname");
    ::close(fd);
    return err;
  }
  const std::uint16_t bound_port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  return UdpServer(fd, ipv6, addr, bound_port);
}

UdpServer::UdpServer(UdpServer&& other) noexcept
    : fd_(other.fd_), ipv6_(other.ipv6_), address_(std::move(other.address_)), port_(other.port_) {
  // Leaves the moved-from object without a descriptor, so its destructor does not close the one
  // now owned here.
  other.fd_ = -1;
}

UdpServer::~UdpServer() {
  if (fd_ >= 0) ::close(fd_);
}

Status UdpServer::run(Responder& responder, std::FILE* log, const std::function<bool()>& stop,
                      const sigset_t* wait_mask) {
  std::priority_queue<Pending, std::vector<Pending>, Later> pending;
  std::uint64_t order = 0;
  std::vector<char> buffer(65536);

  const auto send_now = [&](const std::string& bytes, const sockaddr_storage& to,
                            socklen_t to_len) {
    const ssize_t n = ::sendto(fd_, bytes.data(), bytes.size(), 0,
                               reinterpret_cast<const sockaddr*>(&to), to_len);
    if (n >= 0) return;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) {
      // The socket buffer is full: try again shortly, after the datagrams already queued.
      pending.push(
          Pending{Clock::now() + std::chrono::milliseconds(1), order++, bytes, to, to_len});
      return;
    }
    std::fprintf(stderr, "morlen-sim: send of %zu bytes failed: %s\n", bytes.size(),
                 std::strerror(errno));
  };

  for (;;) {
    if (stop()) return {};
    while (!pending.empty() && pending.top().due <= Clock::now()) {
      // Copied before pop destroys the element; send_now may also push onto this queue.
      Pending p = pending.top();
      pending.pop();
      send_now(p.bytes, p.to, p.to_len);
    }
    int wait_ms = kMaxWaitMs;
    if (!pending.empty()) {
      // Rounded up, because 0.4 ms cut to 0 would make the loop spin until the reply is due. A
      // reply 250 ms away gives a wait of 100, an overdue one 0.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(pending.top().due - Clock::now());
      wait_ms = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, kMaxWaitMs));
    }
    pollfd pfd{fd_, POLLIN, 0};
    int rc = 0;
    if (wait_mask != nullptr) {
      const timespec ts{wait_ms / 1000, static_cast<long>(wait_ms % 1000) * 1000000L};
      // ppoll swaps the mask and starts waiting in one step, so a signal the caller keeps blocked
      // cannot slip in between the stop check and the wait.
      rc = ::ppoll(&pfd, 1, &ts, wait_mask);
    } else {
      rc = ::poll(&pfd, 1, wait_ms);
    }
    if (rc < 0) {
      if (errno == EINTR) continue;
      return system_error("poll");
    }
    if (rc == 0 || !(pfd.revents & POLLIN)) continue;

    for (int reads = 0; reads < kReadsPerWake; ++reads) {
      sockaddr_storage from{};
      socklen_t from_len = sizeof from;
      const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                   reinterpret_cast<sockaddr*>(&from), &from_len);
      // A result of 0 is an empty datagram, not an end of stream, and is handled like any other
      // request.
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
          std::fprintf(stderr, "morlen-sim: receive failed: %s\n", std::strerror(errno));
        }
        break;
      }
      Reaction reaction =
          responder.handle(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      if (log != nullptr) {
        std::fputs(reaction.log_line.c_str(), log);
        std::fputc('\n', log);
        std::fflush(log);
      }
      // Returns after logging but before the replies, so those of this reaction are not sent.
      if (reaction.exit) return {};
      for (auto& reply : reaction.replies) {
        if (reply.delay_ms <= 0) {
          send_now(reply.bytes, from, from_len);
        } else {
          pending.push(Pending{Clock::now() + std::chrono::milliseconds(reply.delay_ms), order++,
                               std::move(reply.bytes), from, from_len});
        }
      }
    }
  }
}

}  // namespace vvv::sim
