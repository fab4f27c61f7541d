// Throughput of the bencode codec on realistic admin answers, beside a plain
// memcpy of the same bytes. Every benchmark reports bytes/s of the encoded
// form and the heap allocations per iteration ("allocs").
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "alloc_counter.h"
#include "bencode/codec.h"

namespace vvv {
namespace {

// Draws 52 characters from the 32-letter alphabet and appends ".k", 54 in all. The modulus must
// stay at the alphabet's length: index 32 is the array's terminating NUL.
std::string key_text(std::mt19937& rng) {
  static constexpr char kAlphabet[] = "0123456789bcdfghjklmnpqrstuvwxyz";
  std::string key;
  for (int i = 0; i < 52; ++i) key += kAlphabet[rng() % 32];
  return key + ".k";
}

// One page of peer records, as InterfaceController_peerStats answers it.
Value peer_page(std::size_t records) {
  // The fixed seed yields the same page on each run, so sizes and allocation counts can be
  // compared between runs.
  std::mt19937 rng(42);
  List peers;
  for (std::size_t i = 0; i < records; ++i) {
    Dict peer;
    peer.insert_or_assign("addr", Value("v20.0000.0000.0000.0013." + key_text(rng)));
    // Widened before multiplying, since the product can reach 4294967295000, which 32 bits cannot
    // hold.
    peer.insert_or_assign("bytesIn", Value(static_cast<std::int64_t>(rng()) * 1000));
    peer.insert_or_assign("bytesOut", Value(static_cast<std::int64_t>(rng()) * 1000));
    peer.insert_or_assign("duplicates", Value(0));
    peer.insert_or_assign("isIncoming", Value(static_cast<int>(rng() % 2)));
    // Stays between 1700000000000 and 1700000099999, so this field has 13 digits in each record.
    peer.insert_or_assign(
        "last", Value(std::int64_t{1700000000000} + static_cast<std::int64_t>(rng() % 100000)));
    peer.insert_or_assign("lladdr",
                          Value("192.168." + std::to_string(rng() % 256) + "." +
                                std::to_string(rng() % 256) + ":" + std::to_string(rng() % 65536)));
    peer.insert_or_assign("lostPackets", Value(static_cast<int>(rng() % 1000)));
    peer.insert_or_assign("receivedOutOfRange", Value(static_cast<int>(rng() % 10)));
    peer.insert_or_assign("recvKbps", Value(static_cast<int>(rng() % 100000)));
    peer.insert_or_assign("sendKbps", Value(static_cast<int>(rng() % 100000)));
    peer.insert_or_assign("state", Value("ESTABLISHED"));
    peer.insert_or_assign("user", Value("Local Peers"));
    peers.emplace_back(std::move(peer));
  }
  Dict answer;
  answer.insert_or_assign("more", Value(1));
  answer.insert_or_assign("peers", Value(std::move(peers)));
  answer.insert_or_assign("total", Value(static_cast<int>(records * 4)));
  answer.insert_or_assign("txid", Value("0123456789abcdef"));
  return Value(std::move(answer));
}

// Chains nested to the decoder's depth limit, each level a small dict.
Value nested_value(std::size_t chains) {
  List all;
  for (std::size_t c = 0; c < chains; ++c) {
    Value v(static_cast<int>(c));
    // Builds from the inside out: the integer is wrapped in kMaxDecodeDepth - 1 dicts, the
    // innermost marked with the highest depth and the outermost with 1. The enclosing list
    // supplies the last level, so one more wrapper here would exceed the limit.
    for (int depth = kMaxDecodeDepth - 1; depth > 0; --depth) {
      Dict level;
      level.insert_or_assign("d", Value(depth));
      // Moving hands the chain built so far to its new parent; a copy would duplicate the whole
      // chain at each level. v is assigned again on the next line, before anything reads it.
      level.insert_or_assign("n", std::move(v));
      v = Value(std::move(level));
    }
    all.push_back(std::move(v));
  }
  return Value(std::move(all));
}

// The first call builds both samples, whichever is asked for, and later calls return references to
// them. The benchmarks call this before their first counter reading, which keeps the construction
// out of "allocs".
const Value& sample(int which) {
  static const Value page = peer_page(200);
  static const Value nested = nested_value(100);
  return which == 0 ? page : nested;
}

// Must run after the timing loop, when iterations() is final. Callers pass the allocation
// difference as an argument, so it is fixed before the counters and label set here can allocate.
// The result is an average: 5000 allocations over 1000 iterations show as 5, and a single buffer
// growth as 0.001.
void set_labels(benchmark::State& state, std::size_t bytes, std::size_t allocations) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["size"] = static_cast<double>(bytes);
  state.counters["allocs"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.SetLabel(state.range(0) == 0 ? "peer page" : "nested");
}

void BM_Memcpy(benchmark::State& state) {
  const std::string bytes = encode_to_bytes(sample(static_cast<int>(state.range(0))));
  std::string copy(bytes.size(), '\0');
  const std::size_t before = allocation_count();
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    // Makes the compiler treat the copied bytes as observed, so it cannot drop or merge the
    // repeated copies.
    benchmark::ClobberMemory();
  }
  set_labels(state, bytes.size(), allocation_count() - before);
}

// Receiving into a reused Message (push) and decoding it, as the admin client does.
void BM_Decode(benchmark::State& state) {
  const std::string bytes = encode_to_bytes(sample(static_cast<int>(state.range(0))));
  Message m;
  const std::size_t before = allocation_count();
  for (auto _ : state) {
    // The Message lives outside the loop so that its storage can be reused; clearing it leaves
    // exactly one encoded sample to decode after the push.
    m.clear();
    m.push(bytes);
    auto value = decode(m);
    if (!value) state.SkipWithError(value.error().message().c_str());
    benchmark::DoNotOptimize(value);
  }
  set_labels(state, bytes.size(), allocation_count() - before);
}

// Encoding into a reused Message.
void BM_Encode(benchmark::State& state) {
  const Value& value = sample(static_cast<int>(state.range(0)));
  // This separate encoding only supplies the byte count, and comes before the first counter
  // reading so that its allocations are left out.
  const std::size_t size = encode_to_bytes(value).size();
  Message m;
  const std::size_t before = allocation_count();
  for (auto _ : state) {
    m.clear();
    encode(m, value);
    benchmark::DoNotOptimize(m.size());
  }
  set_labels(state, size, allocation_count() - before);
}

// Copying the decoded value: the allocations and frees that any decoder into
// Value pays, as a floor for BM_Decode.
void BM_CopyValue(benchmark::State& state) {
  const Value& value = sample(static_cast<int>(state.range(0)));
  const std::size_t size = encode_to_bytes(value).size();
  const std::size_t before = allocation_count();
  for (auto _ : state) {
    // The copy dies at the end of each iteration, so freeing it is part of the measured time,
    // while "allocs" counts only the allocations.
    Value copy = value;
    benchmark::DoNotOptimize(copy);
  }
  set_labels(state, size, allocation_count() - before);
}

// The argument selects the sample, 0 for the 200-record page and 1 for the 100 nested chains.
// set_labels() reads it too, so each registration needs one.
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1);
BENCHMARK(BM_Decode)->Arg(0)->Arg(1);
BENCHMARK(BM_Encode)->Arg(0)->Arg(1);
BENCHMARK(BM_CopyValue)->Arg(0)->Arg(1);

}  // namespace
}  // namespace vvv
