/*
 * Runs metric_name() over a table of values at or next to the range bounds, where a wrong bound or
 * comparison would show. For example 0xFFFEFFFF is one below IC_PEER, so it belongs to SM_SEND, at
 * distance 0xFFFEFFFF - 0xFF710000 = 0x8DFFFF = 9306111.
 */
#include "tool/commands/metric_name.h"

#include <gtest/gtest.h>

namespace vvv {
namespace {

TEST(MetricName, NamesEveryRangeAtItsBounds) {
  const struct {
    std::uint32_t metric;
    const char* name;
  } cases[] = {
      {0xFFFFFFFF, "DEAD_LINK"},
      {0xFFFFFFFE, "NO_INFO"},
      {0xFFFFFFFD, "IC_PEER+65533"},
      {0xFFFF0000, "IC_PEER+0"},
      {0xFFFEFFFF, "SM_SEND+9306111"},
      {0xFF710005, "SM_SEND+5"},
      {0xFF710000, "SM_SEND+0"},
      {0xFF70FFFF, "SM_INCOMING+65535"},
      {0xFF700000, "SM_INCOMING+0"},
      {0xFF6FFFFF, "DHT+1048575"},
      {0xFF600000, "DHT+0"},
      {0xFF5FFFFF, "DHT_INCOMING+983039"},
      {0xFF510000, "DHT_INCOMING+0"},
      {0xFF50FFFF, "PING_REPLY+65535"},
      {0xFF500000, "PING_REPLY+0"},
      {0xFF400001, "DHT_PEER+1"},
      {0xFF3FFFFF, "SNODE+1048575"},
      {0xFF200000, "PF_PEER+0"},
      {0xFF100000, "SNODE_SAYS+0"},
      {0xFF0FFFFF, "UNKNOWN+4279238655"},
      {0, "UNKNOWN+0"},
  };
  // A failure prints the metric in hexadecimal, as the table spells it.
  for (const auto& c : cases) EXPECT_EQ(metric_name(c.metric), c.name) << std::hex << c.metric;
}

}  // namespace
}  // namespace vvv
