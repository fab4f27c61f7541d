// ping: classifies the destination, builds the payload and sends router
// pings; switch pings continue in switch_ping.cpp.
#include "tool/commands/ping.h"

#include <fmt/format.h>

#include <asio/experimental/as_tuple.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <utility>

#include "bencode/text.h"
#include "keys/ip6.h"
#include "tool/commands/commands.h"
#include "tool/commands/payload.h"
#include "tool/output.h"

namespace vvv {

// The readings are tried from the most to the least specific and the first that succeeds wins. The
// error of a failed reading is dropped, so a full address with an all-zero label ends as "Invalid
// destination" and not with a message about its label.
Result<Destination> classify_destination(std::string_view text) {
  if (auto address = parse_node_address(text)) return Destination(*address);
  if (auto ip = parse_ip6_raw(text)) return Destination(*ip);
  if (auto label = parse_routing_label(text)) return Destination(*label);
  return ErrorReport(fmt::format("Invalid destination: {}", text));
}

// An explicit type is returned unchecked, even when the target has no key. Router with a bare
// label therefore passes here and is refused at the start of run_router_ping.
PingType ping_type(std::optional<PingType> option, const PingTarget& target) {
  if (option) return *option;
  return target.address ? PingType::Router : PingType::Getkey;
}

// Reads the address without a check, so the caller has to test it first. For a typed address the
// header shows the parsed form and not dest_text: text typed after the address does not reach the
// output.
std::string router_ping_header(std::string_view dest_text, const PingTarget& target,
                               std::size_t payload_size) {
  const std::string address = node_address_text(*target.address);
  if (target.resolved()) {
    return fmt::format("PING {} ({}) {} bytes of data\nAddress resolved from: {}\n", dest_text,
                       address, payload_size, target.source);
  }
  return fmt::format("PING {} {} bytes of data\n", address, payload_size);
}

Dict router_ping_args(std::string_view address_text, std::string_view payload) {
  Dict query;
  query["q"] = Value("pn");
  if (!payload.empty()) query["txid"] = Value(payload);
  Dict args;
  args["address"] = Value(address_text);
  args["args"] = Value(std::move(query));
  return args;
}

PingLines read_router_pong(const Dict& reply, std::string_view payload,
                           std::string_view address_text, std::string_view ip6_text,
                           std::uint64_t seq) {
  PingLines out;
  auto error = get_entry_text(reply, "error");
  if (!error) return {"", std::move(error).error()};
  // An error named by the daemon becomes a line with a successful status, so the ping loop carries
  // on with the next ping. The match is exact: "None" or an empty text counts as an error.
  if (*error != "none") return {fmt::format("Error sending ping: {}\n", *error), Status()};

  auto response = get_entry_dict(reply, "response");
  if (!response) return {"", std::move(response).error()};
  const Dict& r = **response;
  auto txid = get_entry_bytes(r, "txid");
  if (!txid) return {"", std::move(txid).error()};
  // A mismatch is reported but does not end the reading. The answer line below counts the bytes
  // received, so sending "ab" and getting an empty txid gives the mismatch line and then "0 bytes
  // from ...".
  if (*txid != payload) {
    out.text += fmt::format("Payload mismatch: sent: 0x{}, got 0x{}\n", encode_hex(payload),
                            encode_hex(*txid));
  }
  auto address = get_entry_text(r, "address");
  if (!address) {
    // From here on the text may already hold a mismatch line, so a failure is stored beside it
    // instead of returning empty text as the earlier checks do.
    out.status = std::move(address).error();
    return out;
  }
  if (*address != address_text) {
    out.text += fmt::format("Address mismatch: sent: {}, got {}\n", address_text, *address);
  }
  auto lag = get_entry_int(r, "lag");
  if (!lag) {
    out.status = std::move(lag).error();
    return out;
  }
  out.text += fmt::format("{} bytes from {} ({}): seq={} time={} ms\n", txid->size(), ip6_text,
                          *address, seq, *lag);
  return out;
}

asio::awaitable<void> ping_pause() {
  asio::steady_timer timer(co_await asio::this_coro::executor, kPingPause);
  // as_tuple hands the wait's error code back as a value instead of throwing it. The value is
  // discarded, so a cancelled wait just ends the pause.
  co_await timer.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
}

namespace {

// Turns the destination into a ping target, resolving IPv6 addresses.
asio::awaitable<Result<PingTarget>> find_target(Connection conn, const std::string& dest,
                                                std::optional<ResolveMethod> resolve) {
  auto destination = classify_destination(dest);
  if (!destination) co_return std::move(destination).error();
  if (const auto* address = std::get_if<NodeAddress>(&*destination)) {
    co_return PingTarget{address->label, *address, std::string(kSourceProvided)};
  }
  // A label carries no key, so the address stays empty; ping_type then falls back to Getkey unless
  // a type was given.
  if (const auto* label = std::get_if<RoutingLabel>(&*destination)) {
    co_return PingTarget{*label, std::nullopt, ""};
  }
  const ResolveMethod method = resolve.value_or(ResolveMethod::Default);
  // Refused before the call because resolve_route has no branch of its own for No and would treat
  // it like Default.
  if (method == ResolveMethod::No) {
    co_return ErrorReport("Cannot resolve IPv6 address, --resolve=no");
  }
  auto outcome = co_await resolve_route(std::move(conn), dest, std::nullopt, method);
  if (!outcome) co_return std::move(outcome).error();
  // An empty outcome comes only from the Session method; with the others a missing route arrives
  // as an error.
  if (!outcome->has_value()) co_return ErrorReport("No route found");
  ResolvedRoute& route = **outcome;
  co_return PingTarget{route.address.label, route.address, std::move(route.source)};
}

asio::awaitable<Status> run_router_ping(Connection conn, const PingArgs& args,
                                        const PingTarget& target, const std::string& payload,
                                        std::uint32_t count) {
  if (!target.address) co_return ErrorReport("Router ping requires a full address");
  // Printed before the key is checked, so a key that gives no valid IPv6 address fails after the
  // header is out.
  write_stdout(router_ping_header(args.dest, target, payload.size()));
  auto ip = ip6_from_key(target.address->key);
  if (!ip) co_return ErrorReport("Invalid address").caused_by(ip.error());
  const std::string ip_text = ip6_text(*ip);
  const std::string address_text = node_address_text(*target.address);

  // Numbering starts at 0, and a count of 0 prints the header and sends nothing.
  for (std::uint64_t seq = 0; seq < count; ++seq) {
    auto reply = co_await invoke(conn, "SubnodePathfinder_queryNode",
                                 router_ping_args(address_text, payload));
    if (!reply) {
      // A time-out is recognised by its message text, case included, and counts as one lost ping.
      // Other errors of the call end the command, so a change to that wording would make a single
      // lost ping fatal.
      if (reply.error().message().find("Timeout") == std::string::npos) {
        co_return reply.error().to_report();
      }
      write_stdout("Timeout sending ping\n");
    } else {
      if (args.verbose) write_stdout(text_of(Value(*reply)) + "\n");
      // The lines are written before the status is looked at, so a mismatch still reaches the user
      // when a later entry of the same answer is missing.
      PingLines lines = read_router_pong(*reply, payload, address_text, ip_text, seq);
      if (!lines.text.empty()) write_stdout(lines.text);
      if (!lines.status) co_return std::move(lines.status);
    }
    // Runs after time-outs and after the last ping too.
    co_await ping_pause();
  }
  co_return Status();
}

}  // namespace

asio::awaitable<Status> run_ping(const Context& ctx, Opts opts, PingArgs args) {
  auto conn = co_await connect(ctx.blocking, std::move(opts));
  if (!conn) co_return conn.error().to_report();

  const std::uint32_t count = args.count.value_or(kDefaultPingCount);
  // Built before the target is looked up, so a bad pattern or length fails without any resolution
  // calls.
  auto payload = build_payload(args.pattern, args.length);
  if (!payload) co_return std::move(payload).error();

  // The helpers take parts of args by reference. That holds because they are awaited here while
  // args lives in this coroutine's frame; starting them detached would leave the references
  // dangling.
  auto target = co_await find_target(*conn, args.dest, args.resolve);
  if (!target) co_return std::move(target).error();

  const PingType type = ping_type(args.typ, *target);
  // Every type but Router needs just the label, so these pings work with or without a known key.
  if (type != PingType::Router) {
    co_return co_await run_switch_ping(*conn, target->label, type, std::move(*payload), count,
                                       args.verbose);
  }
  co_return co_await run_router_ping(*conn, args, *target, *payload, count);
}

}  // namespace vvv
