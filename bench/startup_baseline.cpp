// The floor of a key utility's start-up: a process that initialises
// libsodium and prints one line of the size of an IPv6 text, and nothing
// else. bench/run times `vevivivuve util key2ip6 KEY` beside it.
#include <sodium.h>

#include <cstdio>

int main() {
  if (sodium_init() < 0) return 1;
  std::puts(
      "23hswzdrzsz2whuw51kuhhjuzydj25dhnsjppxb95fhyy7r65b51.k "
      "fc10:f83f:fed2:e22f:3c77:a654:0d54:2373");
  return 0;
}
