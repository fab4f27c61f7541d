// Standard output for command results.
//
// Commands write their normal results through write_stdout(). A failed write
// (a closed pipe, a full disk) is a fatal error: the process prints a
// diagnostic on standard error and exits with status 101 at once, so a lost
// result is never reported as success. Broken-pipe signals are ignored at
// start-up, so such a write fails with EPIPE instead of killing the process.
#pragma once

#include <cstddef>
#include <string_view>

namespace vvv {

// The size of the pieces in which a long result (a table, a listing) is built
// and written, so that it is never held whole.
inline constexpr std::size_t kOutputPiece = std::size_t{64} * 1024;

// Writes all of `text` to file descriptor `fd`, retrying short and
// interrupted writes and waiting while a non-blocking `fd` is full. False
// when a write fails (errno tells why).
bool write_all(int fd, std::string_view text);

// Gives each of descriptors 0, 1 and 2 that the process was started without
// a read-only /dev/null, before anything else opens a file or socket. Without
// it the first socket or event descriptor would take the closed number, and
// output meant for standard output would go into it; with it, a write to a
// closed standard output still fails. Call at start-up, before anything
// that may open a descriptor.
void reserve_standard_descriptors();

// Writes all of `text` to standard output (file descriptor 1) before it
// returns; nothing is buffered.
void write_stdout(std::string_view text);

// Ends the process with status 101 after printing `what` on standard error.
[[noreturn]] void fatal(std::string_view what);

// Makes the faults that cannot occur with valid data end the process like
// fatal(): an abort (a broken contract, such as reading the value of a
// failed Result) prints "fatal error: internal fault", and an exception that
// nothing catches prints "fatal error: unexpected failure" and its text;
// both exit with status 101 instead of dying by a signal. Call at start-up.
void install_fault_handlers();

}  // namespace vvv
