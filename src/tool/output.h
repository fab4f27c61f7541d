// Standard output for command results.
//
// Commands write their normal results through write_stdout(). A failed write
// (a closed pipe, a full disk) is a fatal error: the process prints a
// diagnostic on standard error and exits with status 101 at once, so a lost
// result is never reported as success. Broken-pipe signals are ignored at
// start-up, so such a write fails with EPIPE instead of killing the process.
#pragma once

#include <string_view>

namespace vvv {

// Writes all of `text` to file descriptor `fd`, retrying short and
// interrupted writes. False when a write fails (errno tells why).
bool write_all(int fd, std::string_view text);

// Writes all of `text` to standard output (file descriptor 1) and flushes it.
void write_stdout(std::string_view text);

// Ends the process with status 101 after printing `what` on standard error.
[[noreturn]] void fatal(std::string_view what);

}  // namespace vvv
