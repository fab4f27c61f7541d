// route get: the full address through which the daemon reaches a
// destination, and where it was found ("session" or "snode").
#include <utility>

#include "core/node_address.h"
#include "tool/commands/commands.h"
#include "tool/commands/resolve.h"
#include "tool/output.h"

namespace vvv {

asio::awaitable<Status> run_route_get(const Context& ctx, Opts opts, RouteGetArgs args) {
  auto conn = co_await connect(ctx.blocking, std::move(opts));
  if (!conn) co_return conn.error().to_report();

  ResolveMethod method = ResolveMethod::Default;
  if (args.from) {
    method = *args.from == RouteSource::Session ? ResolveMethod::Session : ResolveMethod::Snode;
  }
  auto outcome =
      co_await resolve_route(*conn, std::move(args.dest), std::move(args.origin), method);
  if (!outcome) co_return std::move(outcome).error();
  if (!outcome->has_value()) co_return ErrorReport("No route found");

  const ResolvedRoute& route = **outcome;
  write_stdout(node_address_text(route.address) + " " + route.source + "\n");
  co_return Status();
}

}  // namespace vvv
