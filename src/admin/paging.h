// Limits on the lists the daemon hands out page by page (the function
// catalogue, the peers and the session handles) or record by record (the
// sessions' statistics).
//
// The daemon marks every page of a list but the last. One that never stops
// doing so would keep a command asking for pages forever, and one that sends
// full datagrams of tiny entries would have it hold far more than the answers
// it read (a parsed catalogue entry can take ten times its encoded size and
// more). So a list is read for at most kMaxPages pages, and no further page
// is asked for once the answers already taken for the list add up to more
// than its byte limit: a list then holds at most its limit plus one datagram.
// Real lists are far below both: a catalogue is tens of kilobytes, a peer
// entry a few hundred bytes and a session handle a few.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace vvv {

inline constexpr std::int64_t kMaxPages = 10000;
// Byte limits of the answers of one list.
inline constexpr std::uint64_t kMaxListBytes = std::uint64_t{16} << 20;
inline constexpr std::uint64_t kMaxCatalogueBytes = std::uint64_t{1} << 20;

// Whether page `page` (counted from 0) of the list of `function` may be asked
// for, when the answers to its earlier pages took `taken` bytes. The failure
// says which limit was reached, the page limit first:
// "<function> still had more after 10000 pages" or
// "<function> still had more after <limit / 2^20> MiB".
Status next_page_allowed(std::string_view function, std::int64_t page, std::uint64_t taken,
                         std::uint64_t limit);

// Whether one more record of a list read one call per record (the sessions'
// statistics, one call per handle) may be asked for, when the answers already
// taken for the list add up to `taken` bytes. Only the byte limit applies:
// "<function> still had more after <limit / 2^20> MiB".
Status next_record_allowed(std::string_view function, std::uint64_t taken, std::uint64_t limit);

}  // namespace vvv
