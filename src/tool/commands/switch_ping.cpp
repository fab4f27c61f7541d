// The switch ping loop of the ping command and the reading of its answers.
#include <fmt/format.h>

#include <utility>

#include "bencode/text.h"
#include "keys/ip6.h"
#include "keys/public_key.h"
#include "tool/commands/payload.h"
#include "tool/commands/ping.h"
#include "tool/output.h"

namespace vvv {
namespace {

// The request flag of a switch ping type; nothing for a plain switch ping.
const char* type_flag(PingType type) {
  // Router shares the plain case and gets no flag, so switch_ping_args then sends a request
  // without one.
  switch (type) {
    case PingType::Getkey:
      return "keyPing";
    case PingType::Lladdr:
      return "lladdr";
    case PingType::Rpath:
      return "rpath";
    case PingType::Snode:
      return "snode";
    case PingType::Router:
    case PingType::Switch:
      break;
  }
  return nullptr;
}

// " <key>=<text>" for an optional text entry; empty when it is absent.
Result<std::string> optional_part(const Dict& dict, std::string_view key) {
  // Three outcomes: an entry of the wrong kind is an error, an absent one gives an empty string,
  // and text gives the part with a leading blank, so that parts can be joined without a separator.
  auto text = get_entry_opt_text(dict, key);
  if (!text) return std::move(text).error();
  if (!text->has_value()) return std::string();
  return fmt::format(" {}={}", key, **text);
}

}  // namespace

// An empty payload leaves "data" out altogether; read_switch_pong follows the same rule and then
// does not look for data in the answer.
Dict switch_ping_args(RoutingLabel label, PingType type, std::string_view payload) {
  Dict args;
  args["path"] = Value(routing_label_text(label));
  if (const char* flag = type_flag(type)) args[flag] = Value(1);
  if (!payload.empty()) args["data"] = Value(payload);
  return args;
}

// Text and status are separate results: the text can already hold lines when a later entry fails,
// and the caller prints it in both cases. A status that stays good means the pinging may go on,
// even if the text reports a problem.
PingLines read_switch_pong(const Dict& reply, std::string_view payload, std::string_view path_text,
                           std::uint64_t seq) {
  PingLines out;
  // Sets the status but keeps the lines gathered so far. `out` is given up by the move, so each
  // use must return at once.
  const auto failed = [&out](ErrorReport error) {
    out.status = std::move(error);
    return std::move(out);
  };

  auto error = get_entry_opt_text(reply, "error");
  if (!error) return failed(std::move(error).error());
  // An error named by the daemon becomes a line of text and leaves the status good. The return
  // comes before "result" and "ms" are read, as such an answer need not have them.
  if (error->has_value() && **error != "none") {
    out.text = fmt::format("Error sending ping: {}\n", **error);
    return out;
  }

  auto result = get_entry_text(reply, "result");
  if (!result) return failed(std::move(result).error());
  auto ms = get_entry_int(reply, "ms");
  if (!ms) return failed(std::move(ms).error());
  // Handled before data and path, which a timeout answer may lack.
  if (*result == "timeout") {
    out.text = fmt::format("timed out after {} ms\n", *ms);
    return out;
  }
  // Not final: the line is added and the rest is read as for a pong.
  if (*result != "pong") out.text += fmt::format("Unknown result: {}\n", *result);

  if (!payload.empty()) {
    if (const Value* data = get(reply, "data"); data == nullptr) {
      out.text += "Didn't receive back pattern with ping\n";
    } else {
      auto bytes = data->as_bytes();
      if (!bytes) return failed(std::move(bytes).error());
      if (*bytes != payload) {
        out.text += fmt::format("Payload mismatch: sent: 0x{}, got 0x{}\n", encode_hex(payload),
                                encode_hex(*bytes));
      }
    }
  }

  auto path = get_entry_text(reply, "path");
  if (!path) return failed(std::move(path).error());
  // A different path is reported but not fatal. The lines below use the path from the answer, not
  // the one that was sent.
  if (*path != path_text) {
    out.text += fmt::format("Path mismatch: sent: {}, got {}\n", path_text, *path);
  }

  auto key_text = get_entry_opt_text(reply, "key");
  if (!key_text) return failed(std::move(key_text).error());
  if (key_text->has_value()) {
    // Read before the key is parsed, so with a bad key and no version the missing version is what
    // gets reported.
    auto version = get_entry_int(reply, "version");
    if (!version) return failed(std::move(version).error());
    auto key = parse_public_key(**key_text);
    if (!key) return failed(ErrorReport("Invalid morlen key").caused_by(key.error()));
    auto label = parse_routing_label(*path);
    if (!label) return failed(ErrorReport("Invalid path").caused_by(label.error()));
    auto ip = ip6_from_key(*key);
    if (!ip) return failed(ErrorReport("Invalid key").caused_by(ip.error()));
    // The mask keeps the low 16 bits of the version: 0x10115 becomes 0x0115, shown as v277.
    const NodeAddress address{static_cast<std::uint16_t>(*version & 0xFFFF), *label, *key};
    // The size is that of the payload sent, even when the data that came back differs.
    out.text += fmt::format("{} bytes from {} ({}): seq={} time={} ms\n", payload.size(),
                            ip6_text(*ip), node_address_text(address), seq, *ms);
    return out;
  }

  std::string parts;
  // The order of this list is the order in the output, whatever the order in the answer.
  for (const std::string_view key : {"snode", "rpath", "lladdr"}) {
    auto part = optional_part(reply, key);
    if (!part) return failed(std::move(part).error());
    parts += *part;
  }
  out.text += fmt::format("{} bytes from {}:{} seq={} time={} ms\n", payload.size(), *path, parts,
                          seq, *ms);
  return out;
}

asio::awaitable<Status> run_switch_ping(Connection conn, RoutingLabel label, PingType type,
                                        std::string payload, std::uint32_t count, bool verbose) {
  const Dict args = switch_ping_args(label, type, payload);
  const std::string path_text = routing_label_text(label);
  // A count of 0 sends nothing and succeeds. The counter is wider than `count`, so it cannot wrap
  // before reaching it.
  for (std::uint64_t seq = 0; seq < count; ++seq) {
    // Pauses between pings, so neither before the first nor after the last.
    if (seq != 0) co_await ping_pause();
    auto reply = co_await invoke(conn, "SwitchPinger_ping", args);
    if (!reply) co_return reply.error().to_report();
    if (verbose) write_stdout(text_of(Value(*reply)) + "\n");
    PingLines lines = read_switch_pong(*reply, payload, path_text, seq);
    // Printed before the status is checked, so that lines collected ahead of a failure, such as a
    // path mismatch, still reach the user.
    if (!lines.text.empty()) write_stdout(lines.text);
    // An unreadable answer ends the remaining pings; a timeout or an error named by the daemon
    // does not.
    if (!lines.status) co_return std::move(lines.status);
  }
  co_return Status();
}

}  // namespace vvv
