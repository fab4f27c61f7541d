#include "tool/dispatch.h"

#include "tool/commands/commands.h"

namespace vvv {
namespace {

// A visitor made of one lambda per command; without a generic case,
// std::visit fails to compile when a command of the Command variant has none.
template <class... Cases>
struct Overloaded : Cases... {
  using Cases::operator()...;
};
template <class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

asio::awaitable<Status> run_offline(Args args) { co_return *run_if_local(args); }

}  // namespace

std::optional<Status> run_if_local(const Args& args) {
  return std::visit(
      Overloaded{
          [](const Key2Ip6Args& k) -> std::optional<Status> { return run_util_key2ip6(k.keys); },
          [](const Priv2PubArgs& p) -> std::optional<Status> { return run_util_priv2pub(p.keys); },
          [](const KeygenArgs&) -> std::optional<Status> { return run_util_keygen(); },
          // Every other command connects to the daemon.
          [](const auto&) -> std::optional<Status> { return std::nullopt; },
      },
      args.command);
}

asio::awaitable<Status> dispatch(Context ctx, Args args) {
  CommonArgs& c = args.common;
  // Commands that take the standard options keep the password (default
  // kDefaultPassword); the display commands and route lookup drop it. cexec
  // builds its record from the common options itself.
  const auto standard = [&] {
    return opts_from_args(c.address, c.port, c.password, c.morlenadmin);
  };
  const auto anonymous = [&] {
    return anonymous_opts_from_args(c.address, c.port, c.password, c.morlenadmin);
  };
  // Each case only starts its command, which is awaited at once below: the
  // awaitable holds a reference to `ctx` in this frame and owns copies of
  // everything else the command needs.
  auto start = Overloaded{
      [&](CexecArgs& a) { return run_cexec(ctx, std::move(c), std::move(a)); },
      [&](PingArgs& a) { return run_ping(ctx, standard(), std::move(a)); },
      [&](RouteGetArgs& a) { return run_route_get(ctx, anonymous(), std::move(a)); },
      [&](PeersArgs& a) { return run_peers_show(ctx, anonymous(), a.show); },
      [&](SessionArgs& a) { return run_session_show(ctx, anonymous(), a.show); },
      [&](Key2Ip6Args&) { return run_offline(args); },
      [&](Priv2PubArgs&) { return run_offline(args); },
      [&](KeygenArgs&) { return run_offline(args); },
  };
  co_return co_await std::visit(start, args.command);
}

}  // namespace vvv
