// Process entry: parse the command line, run one command, report its outcome.
//
// Exit statuses: 0 success (and help/version), 1 a command failed (its
// report on standard error), 2 a usage error, 101 an internal fatal error
// (including a failed write of a command's output).
#include <signal.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "tool/dispatch.h"
#include "tool/grammar.h"
#include "tool/output.h"
#include "tool/report.h"
#include "tool/stack.h"

namespace {

int run(int argc, char** argv) {
  vvv::reserve_standard_descriptors();
  vvv::install_fault_handlers();
  // A write to a closed pipe, or past the file-size limit, must fail as a
  // write error that is reported, not end the process silently.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);

  const std::vector<std::string> arguments(argv, argv + argc);
  vvv::ParseOutcome parsed = vvv::parse_command_line(arguments);
  if (auto* usage = std::get_if<vvv::UsageOutcome>(&parsed)) {
    if (!vvv::write_all(usage->status == 0 ? STDOUT_FILENO : STDERR_FILENO, usage->text)) {
      vvv::fatal("Failed to print diagnostic message");
    }
    return usage->status;
  }
  vvv::Args args = std::get<vvv::Args>(std::move(parsed));
  const std::string name = vvv::program_name(arguments);

  std::optional<vvv::Status> outcome = vvv::run_if_local(args);
  if (!outcome) {
    bool running = false;
    try {
      // Only this thread performs I/O on the context; the worker thread only
      // posts its result back, which the scheduler still locks for.
      asio::io_context io(ASIO_CONCURRENCY_HINT_UNSAFE_IO);
      // The reactor (epoll and its event descriptors) is made on first use;
      // a timer makes it now, so that a failure to make it is reported as
      // one of building the runtime.
      { const asio::steady_timer make_reactor(io); }
      // The only blocking work is the one config-file read of a command: a
      // single worker is enough, and each further thread would only add to
      // the start-up of every connecting command.
      asio::thread_pool pool(1);
      vvv::Context ctx{pool.get_executor(), name};
      asio::co_spawn(io, vvv::dispatch(ctx, std::move(args)),
                     [&](std::exception_ptr error, vvv::Status status) {
                       if (error) {
                         try {
                           std::rethrow_exception(error);
                         } catch (const std::exception& e) {
                           vvv::fatal(std::string("unexpected failure: ") + e.what());
                         } catch (...) {
                           vvv::fatal("unexpected failure");
                         }
                       }
                       outcome = std::move(status);
                     });
      running = true;
      io.run();
      pool.join();
    } catch (const std::exception& e) {
      // Thrown out of io.run() by a handler other than the main task's
      // completion, or by setting up the context and the worker thread.
      vvv::fatal(std::string(running ? "unexpected failure: " : "Failed building the Runtime: ") +
                 e.what());
    }
  }
  if (!outcome) vvv::fatal("the main task ended without an outcome");
  if (outcome->ok()) return 0;
  // When standard error cannot take the report there is nowhere left to say
  // so; the status still tells the failure.
  (void)vvv::write_all(STDERR_FILENO, vvv::format_report(name, outcome->error()));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  return vvv::run_with_stack_room([argc, argv] { return run(argc, argv); });
}
