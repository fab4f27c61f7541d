#include "tool/output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace vvv {

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // A descriptor left non-blocking by whoever shares it (a pipe from a
      // parent that reads asynchronously): wait until it takes more, as a
      // blocking one would, instead of losing the rest of the output.
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready{fd, POLLOUT, 0};
        while (::poll(&ready, 1, -1) < 0) {
          if (errno != EINTR) return false;
        }
        continue;
      }
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void reserve_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // Opened read-only, so a write to it fails (EBADF) as it would have on
    // the closed descriptor. open() returns the lowest free number: fd.
    const int opened = ::open("/dev/null", O_RDONLY);
    if (opened != fd) {
      if (opened >= 0) ::close(opened);
      return;
    }
  }
}

void write_stdout(std::string_view text) {
  if (!write_all(STDOUT_FILENO, text)) {
    const int err = errno;
    fatal(std::string("failed printing to stdout: ") + std::strerror(err));
  }
}

namespace {

// Runs in a signal handler: only async-signal-safe calls.
extern "C" void on_abort(int /*signal*/) {
  static constexpr char kLine[] = "fatal error: internal fault\n";
  if (::write(STDERR_FILENO, kLine, sizeof kLine - 1) < 0) {
    // Nothing left to report it on.
  }
  ::_exit(101);
}

[[noreturn]] void on_terminate() {
  std::string what = "unexpected failure";
  if (const std::exception_ptr error = std::current_exception()) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what += ": ";
      what += e.what();
    } catch (...) {
    }
  }
  fatal(what);
}

}  // namespace

void install_fault_handlers() {
  struct sigaction action {};
  action.sa_handler = on_abort;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGABRT, &action, nullptr);
  std::set_terminate(on_terminate);
}

void fatal(std::string_view what) {
  std::string line = "fatal error: ";
  line.append(what);
  line += "\n";
  (void)write_all(STDERR_FILENO, line);
  std::_Exit(101);
}

}  // namespace vvv
