// Reading the daemon's sessions into table rows (session show).
//
// Handles come from "SessionManager_getHandles" pages, statistics from one
// "SessionManager_sessionStats" answer per handle. Records are read strictly
// in the field order below (first failure wins, view messages unchanged),
// sorted stably by the bytes of addr after its first "." (the whole addr when
// it has none) so that v<version>.<label>.<key>.k orders by label then key,
// and shown as rows
//   addr | state | handle | sendHandle | metric_name(low 32 bits) | remarks
// where the remarks are "DUP n" for non-zero duplicates and "LOS n", "OOR n"
// for positive lostPackets and receivedOutOfRange, joined by blanks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "bencode/value.h"
#include "tool/commands/table.h"

namespace vvv {

struct SessionStats {
  std::string addr;
  std::uint32_t duplicates = 0;
  std::uint32_t handle = 0;
  std::int64_t lost_packets = 0;
  std::int64_t metric = 0;
  std::int64_t received_out_of_range = 0;
  std::uint32_t send_handle = 0;
  std::string state;
};

// Appends the "handles" of one getHandles answer (each as_u32) to `handles`.
// On failure `handles` may hold part of the page; the command ends anyway.
Status append_handles(std::vector<std::uint32_t>& handles, const Dict& answer);

// Reads addr, duplicates, handle, lostPackets, metric, receivedOutOfRange,
// sendHandle and state, in that order.
Result<SessionStats> read_session_stats(const Dict& answer);

// The stable sort by address after the first ".".
void sort_sessions(std::vector<SessionStats>& sessions);

// The row of one session; with `ip6` the address as in peers show.
Result<TableRow> session_row(SessionStats session, bool ip6);

}  // namespace vvv
