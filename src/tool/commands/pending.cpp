// Entries of commands that are not built yet: each fails through the normal
// error path instead of succeeding silently. Remove an entry here when its
// command file defines it.
#include "tool/commands/commands.h"

namespace vvv {
namespace {

Status not_built(const char* name) {
  return ErrorReport(std::string("the ") + name + " command is not available in this build yet");
}

}  // namespace

asio::awaitable<Status> run_ping(const Context&, Opts, PingArgs) { co_return not_built("ping"); }
asio::awaitable<Status> run_route_get(const Context&, Opts, RouteGetArgs) {
  co_return not_built("route get");
}

}  // namespace vvv
