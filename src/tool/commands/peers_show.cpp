/*
 * Fetches the daemon's peer list page by page and prints it as one table. run_peers_show()
 * requests the pages and hands each record to peer_row(), which reads the fields, lets
 * shown_address() convert the address if asked, and gathers the remarks. The table is printed only
 * after the last page, so an error on any page or record leaves no partial listing.
 */
#include "tool/commands/peers_show.h"

#include <utility>
#include <vector>

#include "admin/connection.h"
#include "admin/paging.h"
#include "keys/key_text_to_ip6.h"
#include "tool/commands/commands.h"

namespace vvv {
namespace {

// Passed as an owned string: g++ 12 miscompiles literals as coroutine arguments.
constexpr std::string_view kPeerStats = "InterfaceController_peerStats";

}  // namespace

Result<std::string> shown_address(std::string addr, bool ip6) {
  if (!ip6) return addr;
  return key_text_to_ip6_text(addr, true);
}

Result<TableRow> peer_row(const Value& peer, bool ip6) {
  auto dict = peer.as_dict();
  if (!dict) return std::move(dict).error();
  // A view into the caller's record, so no field is copied until it is read.
  const Dict& d = **dict;

  auto addr = get_entry_text(d, "addr");
  if (!addr) return std::move(addr).error();
  // Duplicates and the two rates must fit an unsigned 32-bit number, so -1 is refused. The lost
  // and out-of-range counters are read as signed and may be negative.
  auto duplicates = get_entry_u32(d, "duplicates");
  if (!duplicates) return std::move(duplicates).error();
  auto lladdr = get_entry_text(d, "lladdr");
  if (!lladdr) return std::move(lladdr).error();
  auto lost = get_entry_int(d, "lostPackets");
  if (!lost) return std::move(lost).error();
  auto out_of_range = get_entry_int(d, "receivedOutOfRange");
  if (!out_of_range) return std::move(out_of_range).error();
  auto recv = get_entry_u32(d, "recvKbps");
  if (!recv) return std::move(recv).error();
  auto send = get_entry_u32(d, "sendKbps");
  if (!send) return std::move(send).error();
  auto state = get_entry_text(d, "state");
  if (!state) return std::move(state).error();
  // A missing user is no error, but one that is present must be text.
  auto user = get_entry_opt_text(d, "user");
  if (!user) return std::move(user).error();

  // Converted after the reads, so a bad field is reported ahead of an address that cannot be
  // converted.
  auto address = shown_address(std::move(*addr), ip6);
  if (!address) return std::move(address).error();

  std::string remarks;
  if (*duplicates != 0) add_remark(remarks, "DUP " + std::to_string(*duplicates));
  if (*lost != 0) add_remark(remarks, "LOS " + std::to_string(*lost));
  if (*out_of_range != 0) add_remark(remarks, "OOR " + std::to_string(*out_of_range));
  // The first test asks whether the user is there, the second whether it is empty. The text goes
  // between the quotes as it stands, without escaping.
  if (*user && !(*user)->empty()) add_remark(remarks, "\"" + **user + "\"");

  return TableRow{std::move(*lladdr),
                  std::move(*address),
                  std::move(*state),
                  "in " + std::to_string(*recv) + "kb/s",
                  "out " + std::to_string(*send) + "kb/s",
                  std::move(remarks)};
}

asio::awaitable<Status> run_peers_show(const Context& ctx, Opts opts, ShowArgs args) {
  auto conn = co_await connect(ctx.blocking, std::move(opts));
  if (!conn) co_return conn.error().to_report();

  Table table;
  // The connection's count may already include earlier answers; subtracting this start value
  // charges the limit with this listing's bytes alone.
  const std::uint64_t before = conn->answer_bytes();
  for (std::int64_t page = 0;; ++page) {
    // Asked before each request, with the page number and the bytes received so far. This bounds a
    // daemon that keeps announcing more pages.
    if (auto allowed =
            next_page_allowed(kPeerStats, page, conn->answer_bytes() - before, kMaxListBytes);
        !allowed) {
      co_return std::move(allowed).error();
    }
    // Built anew for each page, because the call below moves it away.
    Dict request;
    request.emplace(std::string("page"), Value(page));
    auto answer = co_await invoke(*conn, std::string(kPeerStats), std::move(request));
    if (!answer) co_return answer.error().to_report();
    const Value* peers = get(*answer, "peers");
    // A page without the list is an error, whereas an empty list merely adds no rows.
    if (peers == nullptr) co_return missing_entry("peers");
    auto list = peers->as_list();
    if (!list) co_return std::move(list).error();
    for (const Value& peer : **list) {
      auto row = peer_row(peer, args.ip6);
      if (!row) co_return std::move(row).error();
      table.add(*row);
    }
    // "more" asks for the next page whatever its value.
    if (!has(*answer, "more")) break;
  }

  print_table(table);
  co_return Status{};
}

}  // namespace vvv
