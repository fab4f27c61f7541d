/*
 * Connects to the daemon, then either lists its functions as command lines to type or calls the
 * one that was named. Both paths use the function catalogue held by the connection: the listing
 * walks it, while a call finds its entry there and lets convert_args type the arguments against it
 * before invoke sends them. A failure on the way ends the coroutine with a report instead of
 * output.
 */
#include "tool/commands/cexec.h"

#include <algorithm>
#include <utility>

#include "admin/connection.h"
#include "bencode/text.h"
#include "tool/commands/commands.h"
#include "tool/commands/convert_args.h"
#include "tool/output.h"

namespace vvv {

void write_cexec_listing(std::string_view program_name, const std::vector<Func>& functions,
                         const std::function<void(std::string_view)>& write) {
  std::string out = "see: ";
  out += kAdminApiDocLink;
  out += '\n';
  for (const Func& func : functions) {
    out += program_name;
    out += " cexec ";
    out += func.name;
    for (const Arg& arg : func.args) {
      out += arg.required ? " --" : " [--";
      out += arg.name;
      out += "=<";
      out += arg_type_name(arg.type);
      out += arg.required ? ">" : ">]";
    }
    out += '\n';
    // Tested only after the newline is in, so a line is never split; a piece may exceed
    // kOutputPiece by less than one line.
    if (out.size() >= kOutputPiece) {
      write(out);
      out.clear();
    }
  }
  // Writes the remainder, which for an empty catalogue is the "see: " line alone. Nothing is left
  // if the last line just caused a write.
  if (!out.empty()) write(out);
}

asio::awaitable<Status> run_cexec(const Context& ctx, CommonArgs common, CexecArgs args) {
  Opts opts = opts_from_args(std::move(common.address), common.port, std::move(common.password),
                             std::move(common.morlenadmin));
  auto conn = co_await connect(ctx.blocking, std::move(opts));
  if (!conn) co_return conn.error().to_report();

  if (!args.rpc) {
    write_cexec_listing(ctx.program_name, conn->functions(),
                        [](std::string_view piece) { write_stdout(piece); });
    co_return Status{};
  }

  const std::vector<Func>& functions = conn->functions();
  // The name must match exactly. An unknown one is refused here, before its arguments are looked
  // at.
  const auto func = std::find_if(functions.begin(), functions.end(),
                                 [&](const Func& f) { return f.name == *args.rpc; });
  if (func == functions.end()) co_return ErrorReport(*args.rpc + " is not an RPC in morlen");

  auto call_args = convert_args(*func, args.args);
  if (!call_args) co_return std::move(call_args).error();

  auto answer = co_await invoke(*conn, *args.rpc, std::move(*call_args));
  if (!answer) {
    co_return ErrorReport("Error calling morlen.invoke").caused_by(answer.error().to_report());
  }

  Message text;
  text.push("\n");
  print_text(text, Value(std::move(*answer)), 0);
  write_stdout(text.to_bytes());
  co_return Status{};
}

}  // namespace vvv
