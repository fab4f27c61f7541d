#include "tool/commands/metric_name.h"

#include <string_view>

namespace vvv {
namespace {

struct MetricRange {
  std::uint32_t low;
  std::string_view name;
};

// Highest lower bound first: the first range whose bound the metric reaches
// names it. Note SM_SEND and DHT_INCOMING begin at 0x...10000, not at a
// multiple of 0x100000.
constexpr MetricRange kRanges[] = {
    {0xFFFF0000, "IC_PEER"},    {0xFF710000, "SM_SEND"},      {0xFF700000, "SM_INCOMING"},
    {0xFF600000, "DHT"},        {0xFF510000, "DHT_INCOMING"}, {0xFF500000, "PING_REPLY"},
    {0xFF400000, "DHT_PEER"},   {0xFF300000, "SNODE"},        {0xFF200000, "PF_PEER"},
    {0xFF100000, "SNODE_SAYS"}, {0x00000000, "UNKNOWN"},
};

}  // namespace

std::string metric_name(std::uint32_t metric) {
  if (metric == 0xFFFFFFFE) return "NO_INFO";
  if (metric == 0xFFFFFFFF) return "DEAD_LINK";
  for (const MetricRange& range : kRanges) {
    if (metric >= range.low) {
      std::string name(range.name);
      name += '+';
      name += std::to_string(metric - range.low);
      return name;
    }
  }
  return {};  // not reached: the last range starts at 0
}

}  // namespace vvv
