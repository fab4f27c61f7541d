// Fuzzes parse_command_line() with arbitrary argument lists: the input split
// at NUL bytes (no process argument can hold one), after the program's path.
//
// It must return Args or a UsageOutcome, never throw or crash. A usage
// outcome is help or the version for standard output (status 0) or a usage
// error or unrequested help for standard error (status 2), and is never
// empty. Parsing the same items again gives the same usage outcome. Parsed Args
// hold only text typed by the user: UTF-8, as every item must be (so none of
// the parser's own markers leaks into a value).
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/utf8.h"
#include "fuzz_check.h"
#include "tool/grammar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vvv;
  const std::string_view text = fuzz::as_text(data, size);
  std::vector<std::string> argv{"vevivivuve"};
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\0', start);
    argv.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }

  const ParseOutcome outcome = parse_command_line(argv);
  if (const auto* args = std::get_if<Args>(&outcome)) {
    std::vector<std::string> texts;
    auto add = [&texts](const std::optional<std::string>& text) {
      if (text) texts.push_back(*text);
    };
    add(args->common.address);
    add(args->common.password);
    add(args->common.morlenadmin);
    std::visit(
        [&](const auto& command) {
          using T = std::decay_t<decltype(command)>;
          if constexpr (std::is_same_v<T, CexecArgs>) {
            add(command.rpc);
            texts.insert(texts.end(), command.args.begin(), command.args.end());
          } else if constexpr (std::is_same_v<T, PingArgs>) {
            add(command.pattern);
            texts.push_back(command.dest);
          } else if constexpr (std::is_same_v<T, RouteGetArgs>) {
            add(command.origin);
            texts.push_back(command.dest);
          } else if constexpr (std::is_same_v<T, Key2Ip6Args> || std::is_same_v<T, Priv2PubArgs>) {
            texts.insert(texts.end(), command.keys.begin(), command.keys.end());
          }
        },
        args->command);
    for (const auto& t : texts) FUZZ_CHECK(!utf8_error_index(t));
  }
  if (const auto* usage = std::get_if<UsageOutcome>(&outcome)) {
    FUZZ_CHECK(usage->status == 0 || usage->status == 2);
    FUZZ_CHECK(!usage->text.empty() && usage->text.back() == '\n');
    const ParseOutcome again = parse_command_line(argv);
    const auto* repeated = std::get_if<UsageOutcome>(&again);
    FUZZ_CHECK(repeated != nullptr && repeated->status == usage->status &&
               repeated->text == usage->text);
  }
  return 0;
}
