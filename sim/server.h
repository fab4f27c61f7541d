// UdpServer: the simulated router's socket loop.
//
// One non-blocking UDP socket bound to a loopback (or any literal) address,
// served by a single thread: each received datagram goes to the Responder,
// its log line is appended to the log file (flushed per line), and its
// replies are queued with their delays and sent when due, so a late answer
// never holds up other requests. The loop ends when `stop` returns true
// (checked after every wake-up and at least every 100 ms), when a request
// asks the process to end, or when a signal interrupts the wait and `stop`
// then says so. Send failures are reported on standard error and dropped.
#pragma once

#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "base/result.h"
#include "responder.h"

namespace vvv::sim {

class UdpServer {
 public:
  // Binds `addr` (an IPv4 or IPv6 literal) and `port` (0: any free port).
  static Result<UdpServer> open(const std::string& addr, std::uint16_t port);

  UdpServer(UdpServer&& other) noexcept;
  UdpServer& operator=(UdpServer&&) = delete;
  UdpServer(const UdpServer&) = delete;
  ~UdpServer();

  bool ipv6() const { return ipv6_; }
  const std::string& address() const { return address_; }
  std::uint16_t port() const { return port_; }

  // `wait_mask`, when given, is the signal mask in force while waiting
  // (ppoll), so that signals blocked elsewhere are delivered only there.
  Status run(Responder& responder, std::FILE* log, const std::function<bool()>& stop,
             const sigset_t* wait_mask = nullptr);

 private:
  UdpServer(int fd, bool ipv6, std::string address, std::uint16_t port)
      : fd_(fd), ipv6_(ipv6), address_(std::move(address)), port_(port) {}

  int fd_ = -1;
  bool ipv6_ = false;
  std::string address_;
  std::uint16_t port_ = 0;
};

}  // namespace vvv::sim
