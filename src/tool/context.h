// Context: what the front end hands to every command entry.
#pragma once

#include <asio/any_io_executor.hpp>
#include <string>

namespace vvv {

struct Context {
  // Executor of the pool for blocking work (file reads).
  asio::any_io_executor blocking;
  // The name in front of error lines and in the cexec listing.
  std::string program_name;
};

}  // namespace vvv
