// The name of a session's path metric, as session show prints it.
//
// The two special values are named alone ("NO_INFO" 0xFFFFFFFE, "DEAD_LINK"
// 0xFFFFFFFF); every other metric falls in a range, named by the range and
// the metric's distance from the range's lower bound: "SM_SEND+5" is
// 0xFF710000 + 5. Metrics below every range are "UNKNOWN+" and the metric.
#pragma once

#include <cstdint>
#include <string>

namespace vvv {

std::string metric_name(std::uint32_t metric);

}  // namespace vvv
