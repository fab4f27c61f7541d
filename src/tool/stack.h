// Stack room for the program's work.
//
// Values typed on the command line may nest up to the text parser's depth
// limit, and parsing, encoding and freeing such a value recurse once per
// level. The main thread's stack grows on demand up to the soft stack limit,
// which a shell may have set below what that needs (`ulimit -s 256`). The
// kernel checks the limit each time the stack grows, so raising the soft
// limit at start-up gives the room; where the hard limit is too low for that,
// the work runs on a thread whose stack is allocated at its full size.
#pragma once

#include <cstddef>
#include <functional>

namespace vvv {

// The stack the program's work may use: 8 MiB, the usual default limit.
inline constexpr std::size_t kStackRoom = std::size_t{8} << 20;

// Raises the soft stack limit to kStackRoom, or to the hard limit where that
// is lower; it never lowers the limit. True when the main thread may now grow
// its stack to kStackRoom; false also when the limit cannot be read or set.
bool reserve_stack();

// Runs `body` with kStackRoom of stack and returns what it returns: on the
// calling thread when reserve_stack() succeeds, otherwise on a new thread
// with a stack of that size that the caller waits for (or, should the thread
// not start, on the calling thread after all). Call from main() only.
int run_with_stack_room(const std::function<int()>& body);

}  // namespace vvv
