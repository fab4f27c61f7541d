// The local work of session show on 10,000 sessions, without the network:
// reading the statistics answers, sorting them, building the rows and
// formatting the table. The whole-process timing beside the round trips is
// bench/tables.py.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tool/commands/session_show.h"
#include "tool/commands/table.h"

namespace {

// Shared by all answers, so only the labels tell their addresses apart.
constexpr std::string_view kKeyText = "23hswzdrzsz2whuw51kuhhjuzydj25dhnsjppxb95fhyy7r65b51.k";

std::string label(std::uint64_t n) {
  // Four groups of four hex digits, three dots and the terminating NUL fill exactly 20 bytes.
  char text[20];
  const auto group = [n](int shift) { return static_cast<unsigned>(n >> shift & 0xFFFF); };
  std::snprintf(text, sizeof text, "%04x.%04x.%04x.%04x", group(48), group(32), group(16),
                group(0));
  return text;
}

// Answers in handle order, with labels in a scrambled order.
std::vector<vvv::Dict> answers(std::int64_t count) {
  std::vector<vvv::Dict> out;
  for (std::int64_t i = 0; i < count; ++i) {
    // Multiplying modulo a prime gives distinct labels for up to 1000003 answers, and the offset
    // keeps them above zero. For i = 0 the result is 0x13, "0000.0000.0000.0013"; for i = 1 it is
    // 427799 + 19 = 0x6872a, "0000.0000.0006.872a".
    const auto scrambled = static_cast<std::uint64_t>(i) * 2654435761U % 1000003U + 0x13;
    out.push_back({{"addr", vvv::Value("v21." + label(scrambled) + "." + std::string(kKeyText))},
                   {"duplicates", vvv::Value(i % 3)},
                   {"handle", vvv::Value(i + 1000)},
                   {"lostPackets", vvv::Value(i % 5 - 2)},
                   {"metric", vvv::Value(std::int64_t{0xFF710000} + i)},
                   {"receivedOutOfRange", vvv::Value(i % 7)},
                   {"sendHandle", vvv::Value(i * 7)},
                   {"state", vvv::Value("ESTABLISHED")}});
  }
  return out;
}

void BM_SessionTable(benchmark::State& state) {
  const auto input = answers(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::vector<vvv::SessionStats> sessions;
    sessions.reserve(input.size());
    // Dereferenced without a check, as is session_row() below, so answers() must keep producing
    // records that both accept.
    for (const auto& answer : input) sessions.push_back(*vvv::read_session_stats(answer));
    vvv::sort_sessions(sessions);
    std::vector<vvv::TableRow> rows;
    rows.reserve(sessions.size());
    // Moves each session out, so the vector is spent afterwards and has to be refilled from input
    // in every iteration.
    for (auto& s : sessions) rows.push_back(*vvv::session_row(std::move(s), false));
    const std::string text = vvv::format_table(rows);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["table_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SessionTable)->Arg(10000)->Unit(benchmark::kMillisecond);

// Times format_table() alone: the rows are built once before the loop and stay in handle order,
// unsorted. Set against BM_SessionTable, it shows how much of the total goes to formatting.
void BM_FormatTable(benchmark::State& state) {
  std::vector<vvv::TableRow> rows;
  for (const auto& answer : answers(state.range(0))) {
    rows.push_back(*vvv::session_row(*vvv::read_session_stats(answer), false));
  }
  for (auto _ : state) {
    const std::string text = vvv::format_table(rows);
    benchmark::DoNotOptimize(text.data());
  }
  // Counts rows, so the reported rate is table rows per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FormatTable)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
