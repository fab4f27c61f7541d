// The command entries that dispatch calls, one file per command beside this
// header. Each returns success or an ErrorReport; only the front end prints
// errors. Normal results go through write_stdout().
#pragma once

#include <asio/awaitable.hpp>
#include <string>
#include <vector>

#include "admin/options.h"
#include "base/result.h"
#include "tool/args.h"
#include "tool/context.h"

namespace vvv {

asio::awaitable<Status> run_cexec(const Context& ctx, CommonArgs common, CexecArgs args);
asio::awaitable<Status> run_ping(const Context& ctx, Opts opts, PingArgs args);
asio::awaitable<Status> run_route_get(const Context& ctx, Opts opts, RouteGetArgs args);
asio::awaitable<Status> run_peers_show(const Context& ctx, Opts opts, ShowArgs args);
asio::awaitable<Status> run_session_show(const Context& ctx, Opts opts, ShowArgs args);

Status run_util_key2ip6(const std::vector<std::string>& keys);
Status run_util_priv2pub(const std::vector<std::string>& keys);
Status run_util_keygen();

}  // namespace vvv
