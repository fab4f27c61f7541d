// Fuzzes parse_command_line() with arbitrary argument lists: the input split
// at NUL bytes (no process argument can hold one), after the program's path.
//
// It must return Args or a UsageOutcome, never throw or crash. A usage
// outcome is help or the version for standard output (status 0) or a usage
// error or unrequested help for standard error (status 2), and is never
// empty. Parsing the same items again gives the same outcome.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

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
