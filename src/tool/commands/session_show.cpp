/*
 * Asks the daemon for its sessions over one connection, first for the pages of handles and then
 * for the statistics of one handle after another, and prints the result as a table.
 * run_session_show drives the requests; the functions before it work on answers and records alone
 * and need no connection. Records are collected in full, sorted, and then turned into rows. The
 * table is printed after the last row is built, so a failure at an earlier stage ends the command
 * with an error and no partial table.
 */
#include "tool/commands/session_show.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "admin/connection.h"
#include "admin/paging.h"
#include "tool/commands/commands.h"
#include "tool/commands/metric_name.h"
#include "tool/commands/peers_show.h"

namespace vvv {
namespace {

// g++ 12 mishandles string literals and braced Dicts as coroutine call
// arguments ("array used as initializer"), so requests are built by name.
constexpr std::string_view kGetHandles = "SessionManager_getHandles";
constexpr std::string_view kSessionStats = "SessionManager_sessionStats";

// The key is a view into the caller's text and is valid just as long as that text stays where it
// is. "v20.0.a.k" gives "0.a.k", so sessions of different versions sort together.
std::string_view sort_key(std::string_view addr) {
  const std::size_t dot = addr.find('.');
  return dot == std::string_view::npos ? addr : addr.substr(dot + 1);
}

}  // namespace

// Adds to what `handles` already holds, so that successive pages build one list. An empty list is
// a success that adds nothing, while a missing "handles" entry is an error.
Status append_handles(std::vector<std::uint32_t>& handles, const Dict& answer) {
  const Value* value = get(answer, "handles");
  if (value == nullptr) return missing_entry("handles");
  auto list = value->as_list();
  if (!list) return std::move(list).error();
  for (const Value& item : **list) {
    auto handle = item.as_u32();
    if (!handle) return std::move(handle).error();
    handles.push_back(*handle);
  }
  return {};
}

// Returns at the first entry that is missing or of the wrong kind, so the order of the reads
// decides which error the user sees. Moving one read changes the message when two entries are bad.
Result<SessionStats> read_session_stats(const Dict& answer) {
  SessionStats s;
  auto addr = get_entry_text(answer, "addr");
  if (!addr) return std::move(addr).error();
  s.addr = std::move(*addr);
  auto duplicates = get_entry_u32(answer, "duplicates");
  if (!duplicates) return std::move(duplicates).error();
  s.duplicates = *duplicates;
  auto handle = get_entry_u32(answer, "handle");
  if (!handle) return std::move(handle).error();
  s.handle = *handle;
  // Read as a signed number, unlike the counts before it: a negative value is accepted here and
  // left out of the remarks by session_row.
  auto lost = get_entry_int(answer, "lostPackets");
  if (!lost) return std::move(lost).error();
  s.lost_packets = *lost;
  auto metric = get_entry_int(answer, "metric");
  if (!metric) return std::move(metric).error();
  s.metric = *metric;
  auto out_of_range = get_entry_int(answer, "receivedOutOfRange");
  if (!out_of_range) return std::move(out_of_range).error();
  s.received_out_of_range = *out_of_range;
  auto send_handle = get_entry_u32(answer, "sendHandle");
  if (!send_handle) return std::move(send_handle).error();
  s.send_handle = *send_handle;
  auto state = get_entry_text(answer, "state");
  if (!state) return std::move(state).error();
  s.state = std::move(*state);
  return s;
}

void sort_sessions(std::vector<SessionStats>& sessions) {
  // Each key is found once and the records are moved once, into their place.
  std::vector<std::pair<std::string_view, std::size_t>> order;
  order.reserve(sessions.size());
  // The keys point into the addr strings of `sessions`, so no record may be moved or changed until
  // the sort is done.
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    order.emplace_back(sort_key(sessions[i].addr), i);
  }
  // string_view compares through char_traits<char>: unsigned bytes, a prefix first.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SessionStats> sorted;
  sorted.reserve(sessions.size());
  // From here on the keys may dangle, as the strings they view are being moved away; just the
  // index of each entry is used. An index occurs once in `order`, so no record is moved twice.
  for (const auto& entry : order) sorted.push_back(std::move(sessions[entry.second]));
  sessions = std::move(sorted);
}

// Takes the record by value and empties its strings into the row. The numbers become text here,
// after the record has been read in full.
Result<TableRow> session_row(SessionStats session, bool ip6) {
  auto address = shown_address(std::move(session.addr), ip6);
  if (!address) return std::move(address).error();
  std::string remarks;
  // The count is unsigned, so non-zero is enough here; the two signed counters below need the test
  // for a positive value, and a lostPackets of -3 leaves no remark.
  if (session.duplicates != 0) add_remark(remarks, "DUP " + std::to_string(session.duplicates));
  if (session.lost_packets > 0) add_remark(remarks, "LOS " + std::to_string(session.lost_packets));
  if (session.received_out_of_range > 0) {
    add_remark(remarks, "OOR " + std::to_string(session.received_out_of_range));
  }
  // The cast keeps the low 32 bits of the signed metric: -1 and 8589934591 both become 4294967295
  // and get the same name.
  return TableRow{std::move(*address),
                  std::move(session.state),
                  std::to_string(session.handle),
                  std::to_string(session.send_handle),
                  metric_name(static_cast<std::uint32_t>(session.metric)),
                  std::move(remarks)};
}

asio::awaitable<Status> run_session_show(const Context& ctx, Opts opts, ShowArgs args) {
  auto conn = co_await connect(ctx.blocking, std::move(opts));
  if (!conn) co_return conn.error().to_report();

  std::vector<std::uint32_t> handles;
  // The byte count belongs to the connection, so the bytes used by this listing are measured as
  // the difference from this starting value.
  const std::uint64_t before = conn->answer_bytes();
  for (std::int64_t page = 0;; ++page) {
    // Checked before the request goes out: page 2 is asked for only if the bytes of pages 0 and 1
    // together are allowed. This is what ends the loop if the daemon keeps sending "more".
    if (auto allowed =
            next_page_allowed(kGetHandles, page, conn->answer_bytes() - before, kMaxListBytes);
        !allowed) {
      co_return std::move(allowed).error();
    }
    Dict request;
    request.emplace(std::string("page"), Value(page));
    auto answer = co_await invoke(*conn, std::string(kGetHandles), std::move(request));
    if (!answer) co_return answer.error().to_report();
    if (auto added = append_handles(handles, *answer); !added) co_return std::move(added).error();
    // "more" asks for the next page whatever its value.
    if (!has(*answer, "more")) break;
  }

  // Not reserved up front: the handles come cheap, but each record needs an
  // answer of its own, so the records grow only as fast as the daemon answers.
  // What they hold is bounded by the byte limit on those answers, which real
  // records (about 300 bytes each) meet only past 50,000 sessions.
  std::vector<SessionStats> sessions;
  // A second starting value, so that the pages of handles do not use up the allowance of the
  // statistics.
  const std::uint64_t before_stats = conn->answer_bytes();
  for (const std::uint32_t handle : handles) {
    if (auto allowed = next_record_allowed(kSessionStats, conn->answer_bytes() - before_stats,
                                           kMaxListBytes);
        !allowed) {
      co_return std::move(allowed).error();
    }
    Dict request;
    // Widened to 64 bits first, so that a handle such as 4294967295 is sent as that number and not
    // as -1.
    request.emplace(std::string("handle"), Value(static_cast<std::int64_t>(handle)));
    auto answer = co_await invoke(*conn, std::string(kSessionStats), std::move(request));
    if (!answer) co_return answer.error().to_report();
    auto stats = read_session_stats(*answer);
    if (!stats) co_return std::move(stats).error();
    sessions.push_back(std::move(*stats));
  }

  // Must come before the rows are built, since session_row moves the addresses out and the order
  // depends on them.
  sort_sessions(sessions);
  Table table;
  for (SessionStats& session : sessions) {
    auto row = session_row(std::move(session), args.ip6);
    if (!row) co_return std::move(row).error();
    table.add(*row);
  }
  print_table(table);
  co_return Status{};
}

}  // namespace vvv
