// Fuzzes the reading of whole daemon answers, as the admin client and the
// commands read them: one datagram goes through the answer checks of every
// call (bencode, dict, txid, error field, cookie) and then through every
// reader of the commands (catalogue pages, peer records, session handles and
// statistics, the session and supernode replies of path resolution, router
// and switch ping answers).
//
// None may crash, hang or read out of bounds. Beyond that: a request number
// is read back only from its canonical decimal text; a catalogue page either
// leaves the catalogue unchanged or keeps it sorted (names ascending;
// required arguments first, each group by name); the cexec listing has one
// line per function plus its header; table text has no trailing blanks; ping
// lines end with a line feed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "admin/catalogue.h"
#include "admin/protocol.h"
#include "fuzz_check.h"
#include "keys/ip6.h"
#include "keys/public_key.h"
#include "tool/commands/cexec.h"
#include "tool/commands/peers_show.h"
#include "tool/commands/ping.h"
#include "tool/commands/resolve.h"
#include "tool/commands/session_show.h"
#include "tool/commands/table.h"

namespace {

using namespace vvv;

const Value* entry(const Dict& dict, std::string_view key) {
  auto it = dict.find(key);
  return it == dict.end() ? nullptr : &it->second;
}

void check_request_number(const Dict& answer) {
  auto number = answer_txid_number(answer);
  if (!number) return;
  const Value* txid = entry(answer, "txid");
  FUZZ_CHECK(txid != nullptr && txid->kind() == Kind::String);
  FUZZ_CHECK(txid->bytes() == std::to_string(*number));
  FUZZ_CHECK(check_txid(answer, txid->bytes()).ok());
}

bool arg_before(const Arg& a, const Arg& b) {
  if (a.required != b.required) return a.required;
  return a.name < b.name;
}

void check_catalogue(const Dict& answer) {
  const Value* page = entry(answer, "availableFunctions");
  if (page == nullptr || page->kind() != Kind::Dict || page->dict().empty()) return;
  std::vector<Func> catalogue{Func{"Admin_first", {}}};
  const std::vector<Func> before = catalogue;
  if (!parse_function_page(catalogue, page->dict())) {
    FUZZ_CHECK(catalogue == before);
    return;
  }
  FUZZ_CHECK(catalogue.size() == before.size() + page->dict().size());
  sort_catalogue(catalogue);
  FUZZ_CHECK(std::is_sorted(catalogue.begin(), catalogue.end(),
                            [](const Func& a, const Func& b) { return a.name < b.name; }));
  for (const Func& func : catalogue) {
    FUZZ_CHECK(std::is_sorted(func.args.begin(), func.args.end(), arg_before));
  }
  std::string listing;
  write_cexec_listing("vevivivuve", catalogue,
                      [&](std::string_view piece) { listing.append(piece); });
  bool names_one_line = true;
  for (const Func& func : catalogue) {
    names_one_line = names_one_line && func.name.find('\n') == std::string::npos;
    for (const Arg& arg : func.args) {
      names_one_line = names_one_line && arg.name.find('\n') == std::string::npos;
    }
  }
  if (names_one_line) {
    FUZZ_CHECK(static_cast<std::size_t>(std::count(listing.begin(), listing.end(), '\n')) ==
               catalogue.size() + 1);
  }
}

void check_table(const std::vector<TableRow>& rows) {
  const std::string text = format_table(rows);
  if (rows.empty()) {
    FUZZ_CHECK(text.empty());
    return;
  }
  FUZZ_CHECK(text.ends_with('\n'));
  // A line ends with its last non-empty cell, unpadded: unless a cell brings
  // a trailing blank or a line break of its own, no line ends in a blank.
  bool plain_cells = true;
  for (const TableRow& row : rows) {
    for (const std::string& cell : row) {
      plain_cells = plain_cells && !cell.ends_with(' ') && cell.find('\n') == std::string::npos;
    }
  }
  if (plain_cells) FUZZ_CHECK(text.find(" \n") == std::string::npos);
}

void check_peers(const Dict& answer) {
  const Value* peers = entry(answer, "peers");
  if (peers == nullptr || peers->kind() != Kind::List) return;
  for (const bool ip6 : {false, true}) {
    std::vector<TableRow> rows;
    for (const Value& peer : peers->list()) {
      auto row = peer_row(peer, ip6);
      if (!row) break;
      rows.push_back(std::move(*row));
    }
    check_table(rows);
  }
}

void check_sessions(const Dict& answer) {
  std::vector<std::uint32_t> handles;
  (void)append_handles(handles, answer);
  auto stats = read_session_stats(answer);
  if (!stats) return;
  std::vector<SessionStats> sessions{*stats, *stats};
  sessions[1].addr += ".x";
  sort_sessions(sessions);
  for (const bool ip6 : {false, true}) {
    std::vector<TableRow> rows;
    for (const SessionStats& session : sessions) {
      auto row = session_row(session, ip6);
      if (row) rows.push_back(std::move(*row));
    }
    check_table(rows);
  }
}

void check_resolution(const Dict& answer) {
  (void)read_session_reply(answer);
  (void)read_active_snode(answer);
  (void)read_my_ip6(answer);
  Ip6Raw dest{};
  dest[0] = 0xFC;
  (void)read_snode_reply(answer, dest);
  // The destination that the supernode's key stands for, so that the checks
  // after the address comparison are reached too.
  const Value* response = entry(answer, "response");
  if (response == nullptr || response->kind() != Kind::Dict) return;
  const Value* n = entry(response->dict(), "n");
  if (n == nullptr || n->kind() != Kind::String || n->bytes().size() < PublicKey::kSize) return;
  PublicKey key;
  std::copy_n(n->bytes().begin(), PublicKey::kSize, key.bytes.begin());
  if (auto ip = ip6_from_key(key)) {
    std::copy(ip->bytes.begin(), ip->bytes.end(), dest.begin());
    auto route = read_snode_reply(answer, dest);
    if (route) FUZZ_CHECK(route->address.key == key && route->address.label.bits() != 0);
  }
}

void check_lines(const PingLines& lines) {
  FUZZ_CHECK(lines.text.empty() || lines.text.ends_with('\n'));
}

void check_pings(const Dict& answer) {
  static const std::string kAddress =
      "v21.0000.0000.0000.0013.0000000000000000000000000000000000000000000000000000.k";
  for (const std::string_view payload : {std::string_view(), std::string_view("\x01\xfe", 2)}) {
    check_lines(
        read_router_pong(answer, payload, kAddress, "fc00:0000:0000:0000:0000:0000:0000:0001", 3));
    check_lines(read_switch_pong(answer, payload, "0000.0000.0000.0013", 3));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto answer = parse_answer(fuzz::as_text(data, size));
  if (!answer) {
    FUZZ_CHECK(answer.error().kind() == AdminError::Kind::Protocol);
    return 0;
  }
  (void)check_txid(*answer, "1234");
  (void)check_error_field(*answer);
  (void)cookie_of(*answer);
  check_request_number(*answer);
  check_catalogue(*answer);
  check_peers(*answer);
  check_sessions(*answer);
  check_resolution(*answer);
  check_pings(*answer);
  return 0;
}
