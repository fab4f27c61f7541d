// Reading the daemon's peer records into table rows (peers show), and the
// pieces session show shares with it.
//
// Records are read strictly, field by field in a fixed order, with the typed
// views of bencode/value.h; the first failure is the result, with the view's
// message unchanged ("Missing entry <key>", "Incorrect type", "Number out of
// range", "Unable to parse as utf8").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "bencode/value.h"
#include "tool/commands/table.h"

namespace vvv {

// The address as shown: unchanged, or with `ip6` the key before ".k"
// replaced by its IPv6 text (key_text_to_ip6_text with the prefix kept),
// failing with the conversion's error.
Result<std::string> shown_address(std::string addr, bool ip6);

// One peer of an "InterfaceController_peerStats" page: reads addr,
// duplicates, lladdr, lostPackets, receivedOutOfRange, recvKbps, sendKbps,
// state and the optional user, in that order, and returns the row
//   lladdr | addr | state | "in <recv>kb/s" | "out <send>kb/s" | remarks
// where the remarks are "DUP n", "LOS n", "OOR n" for non-zero counters
// (negative ones with their sign) and the non-empty user in double quotes,
// joined by blanks.
Result<TableRow> peer_row(const Value& peer, bool ip6);

}  // namespace vvv
