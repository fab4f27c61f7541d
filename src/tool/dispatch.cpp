#include "tool/dispatch.h"

#include "tool/commands/commands.h"

namespace vvv {

bool is_local_command(const Command& command) {
  return std::holds_alternative<Key2Ip6Args>(command) ||
         std::holds_alternative<Priv2PubArgs>(command) ||
         std::holds_alternative<KeygenArgs>(command);
}

Status run_local(const Args& args) {
  if (const auto* k = std::get_if<Key2Ip6Args>(&args.command)) return run_util_key2ip6(k->keys);
  if (const auto* p = std::get_if<Priv2PubArgs>(&args.command)) return run_util_priv2pub(p->keys);
  return run_util_keygen();
}

asio::awaitable<Status> dispatch(Context ctx, Args args) {
  CommonArgs& c = args.common;
  // Commands that take the standard options keep the password (default
  // "NADA"); the display commands and route lookup drop it.
  const auto standard = [&] {
    return opts_from_args(c.address, c.port, c.password, c.morlenadmin);
  };
  const auto anonymous = [&] {
    return anonymous_opts_from_args(c.address, c.port, c.password, c.morlenadmin);
  };

  if (auto* cexec = std::get_if<CexecArgs>(&args.command)) {
    co_return co_await run_cexec(ctx, std::move(c), std::move(*cexec));
  }
  if (auto* ping = std::get_if<PingArgs>(&args.command)) {
    co_return co_await run_ping(ctx, standard(), std::move(*ping));
  }
  if (auto* route = std::get_if<RouteGetArgs>(&args.command)) {
    co_return co_await run_route_get(ctx, anonymous(), std::move(*route));
  }
  if (auto* peers = std::get_if<PeersArgs>(&args.command)) {
    co_return co_await run_peers_show(ctx, anonymous(), peers->show);
  }
  if (auto* session = std::get_if<SessionArgs>(&args.command)) {
    co_return co_await run_session_show(ctx, anonymous(), session->show);
  }
  co_return run_local(args);
}

}  // namespace vvv
