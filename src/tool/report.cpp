/*
 * Builds the text of error output, with the name passed in separately so that formatting does not
 * depend on argv.
 */
#include "tool/report.h"

#include "base/utf8.h"
#include "tool/grammar.h"

namespace vvv {

std::string program_name(const std::vector<std::string>& argv) {
  if (argv.empty()) return kToolName;
  const std::string& first = argv.front();
  const auto slash = first.rfind('/');
  // For "/opt/x/", slash is 6 and substr(7) starts at the string's end, which is valid and gives
  // "".
  return utf8_lossy(slash == std::string::npos ? first : first.substr(slash + 1));
}

std::string format_report(const std::string& name, const ErrorReport& report) {
  std::string out = name + ": " + report.message() + "\n";
  for (const auto& cause : report.causes()) out += " - " + cause + "\n";
  return out;
}

}  // namespace vvv
