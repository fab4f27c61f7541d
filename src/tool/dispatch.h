// Dispatch: runs the command chosen on the command line.
//
// Connecting commands run as coroutines on the asynchronous runtime; the key
// utilities need no daemon and no runtime and run directly.
#pragma once

#include <asio/awaitable.hpp>

#include "base/result.h"
#include "tool/args.h"
#include "tool/context.h"

namespace vvv {

// Whether the command works offline (the util commands).
bool is_local_command(const Command& command);
// Runs an offline command.
Status run_local(const Args& args);
// Runs any command as a coroutine; a connecting command builds its
// connection record first (cexec from the common options itself).
asio::awaitable<Status> dispatch(Context ctx, Args args);

}  // namespace vvv
