// Dispatch: runs the command chosen on the command line.
//
// Connecting commands run as coroutines on the asynchronous runtime; the key
// utilities need no daemon and no runtime and run directly.
#pragma once

#include <asio/awaitable.hpp>
#include <optional>

#include "base/result.h"
#include "tool/args.h"
#include "tool/context.h"

namespace vvv {

// Runs the command at once when it works offline (the util commands), without
// the asynchronous runtime; nullopt, having done nothing, when it connects to
// the daemon and has to run through dispatch().
std::optional<Status> run_if_local(const Args& args);
// Runs any command as a coroutine; a connecting command builds its
// connection record first (cexec from the common options itself).
asio::awaitable<Status> dispatch(Context ctx, Args args);

}  // namespace vvv
