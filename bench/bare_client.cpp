// The floor of the table commands: the admin exchanges they make, as bare UDP
// round trips. Reads pre-encoded requests from standard input, each written
// as its length, ":" and its bytes; then sends each on a connected UDP socket
// with one blocking send and waits for its answer with one blocking receive,
// decoding and checking nothing. Prints the seconds the whole series took.
//
//   bare_client HOST PORT < requests
//
// Exits with status 1 when an answer does not come within 5 seconds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bare_client HOST PORT < requests\n");
    return 2;
  }
  const std::string input(std::istreambuf_iterator<char>(std::cin), {});
  std::vector<std::string> requests;
  for (std::size_t at = 0; at < input.size();) {
    const std::size_t colon = input.find(':', at);
    if (colon == std::string::npos) return 2;
    const std::size_t length = std::stoul(input.substr(at, colon - at));
    requests.push_back(input.substr(colon + 1, length));
    at = colon + 1 + length;
  }

  sockaddr_storage address{};
  socklen_t address_size = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  const auto port = static_cast<std::uint16_t>(std::atoi(argv[2]));
  if (inet_pton(AF_INET, argv[1], &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    address_size = sizeof *v4;
  } else if (inet_pton(AF_INET6, argv[1], &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    address_size = sizeof *v6;
  } else {
    return 2;
  }
  const int fd = socket(address.ss_family, SOCK_DGRAM, 0);
  const timeval limit{5, 0};
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
      connect(fd, reinterpret_cast<const sockaddr*>(&address), address_size) != 0) {
    std::perror("bare_client");
    return 1;
  }

  std::vector<char> buffer(65536);
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& request : requests) {
    if (send(fd, request.data(), request.size(), 0) < 0 ||
        recv(fd, buffer.data(), buffer.size(), 0) < 0) {
      std::perror("bare_client");
      return 1;
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.9f\n", took.count());
  close(fd);
  return 0;
}
