// Formatting of the front end's own output: error reports and program name.
#pragma once

#include <string>
#include <vector>

#include "base/error_report.h"

namespace vvv {

// The name in front of error lines: the first process argument after its
// last "/" (empty when it ends with "/"), or "vevivivuve" without one.
std::string program_name(const std::vector<std::string>& argv);

// "<name>: <message>\n" followed by " - <cause>\n" for each cause.
std::string format_report(const std::string& name, const ErrorReport& report);

}  // namespace vvv
