#include "tool/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vvv {

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void write_stdout(std::string_view text) {
  if (!write_all(STDOUT_FILENO, text)) {
    const int err = errno;
    fatal(std::string("failed printing to stdout: ") + std::strerror(err));
  }
}

void fatal(std::string_view what) {
  std::string line = "fatal error: ";
  line.append(what);
  line += "\n";
  (void)write_all(STDERR_FILENO, line);
  std::_Exit(101);
}

}  // namespace vvv
