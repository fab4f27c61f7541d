// Key conversions and key generation beside the raw libsodium work they
// wrap: key_text_to_ip6_text against two SHA-512 of 32 bytes, and
// generate_key_pair against bare key-pair-and-hash tries.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>

#include "keys/key_pair.h"
#include "keys/key_text_to_ip6.h"
#include "keys/sodium.h"

namespace {

constexpr std::string_view kKeyText = "23hswzdrzsz2whuw51kuhhjuzydj25dhnsjppxb95fhyy7r65b51.k";

void BM_KeyTextToIp6Text(benchmark::State& state) {
  for (auto _ : state) {
    auto ip6 = vvv::key_text_to_ip6_text(kKeyText, false);
    benchmark::DoNotOptimize(ip6);
  }
}
BENCHMARK(BM_KeyTextToIp6Text);

void BM_KeyTextToIp6TextWithPrefix(benchmark::State& state) {
  const std::string text = "v21.0000.0000.0260.0027." + std::string(kKeyText);
  for (auto _ : state) {
    auto ip6 = vvv::key_text_to_ip6_text(text, true);
    benchmark::DoNotOptimize(ip6);
  }
}
BENCHMARK(BM_KeyTextToIp6TextWithPrefix);

void BM_RawDoubleSha512(benchmark::State& state) {
  std::array<std::uint8_t, 32> key{};
  key[0] = 1;
  std::array<std::uint8_t, 64> first;
  std::array<std::uint8_t, 64> second;
  for (auto _ : state) {
    benchmark::DoNotOptimize(key.data());
    crypto_hash_sha512(first.data(), key.data(), key.size());
    crypto_hash_sha512(second.data(), first.data(), first.size());
    benchmark::DoNotOptimize(second.data());
  }
}
BENCHMARK(BM_RawDoubleSha512);

void BM_GenerateKeyPair(benchmark::State& state) {
  if (!vvv::sodium_ready()) state.SkipWithError("sodium_init failed");
  for (auto _ : state) {
    auto pair = vvv::generate_key_pair();
    benchmark::DoNotOptimize(pair.digest.data());
  }
}
BENCHMARK(BM_GenerateKeyPair)->Unit(benchmark::kMillisecond)->MinTime(5.0);

// One try of key generation with nothing around it; a valid pair takes 256
// tries on average, so compare 256 times this with BM_GenerateKeyPair.
void BM_RawKeygenTry(benchmark::State& state) {
  if (!vvv::sodium_ready()) state.SkipWithError("sodium_init failed");
  std::array<std::uint8_t, 32> public_key;
  std::array<std::uint8_t, 32> private_key;
  std::array<std::uint8_t, 64> first;
  std::array<std::uint8_t, 64> second;
  for (auto _ : state) {
    crypto_box_curve25519xsalsa20poly1305_keypair(public_key.data(), private_key.data());
    crypto_hash_sha512(first.data(), public_key.data(), public_key.size());
    crypto_hash_sha512(second.data(), first.data(), first.size());
    benchmark::DoNotOptimize(second.data());
  }
  sodium_memzero(private_key.data(), private_key.size());
}
BENCHMARK(BM_RawKeygenTry)->Unit(benchmark::kMicrosecond);

}  // namespace
