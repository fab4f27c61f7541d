#include "tool/stack.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>

namespace vvv {
namespace {

rlim_t soft_stack_limit() {
  rlimit limit{};
  EXPECT_EQ(::getrlimit(RLIMIT_STACK, &limit), 0);
  return limit.rlim_cur;
}

TEST(Stack, ReserveStackRaisesALowSoftLimitAndNeverLowersOne) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_STACK, &saved), 0);
  const rlim_t hard = saved.rlim_max;
  const rlim_t room = std::min<rlim_t>(kStackRoom, hard);  // RLIM_INFINITY is the largest
  struct Case {
    rlim_t soft;
    rlim_t expected;
  };
  const Case cases[] = {
      {std::min<rlim_t>(256 << 10, room), room},
      {room, room},
      {hard, hard},  // above the room, or unlimited: kept
  };
  for (const Case& c : cases) {
    const rlimit set{c.soft, hard};
    ASSERT_EQ(::setrlimit(RLIMIT_STACK, &set), 0);
    EXPECT_EQ(reserve_stack(), room == kStackRoom) << "soft limit " << c.soft;
    EXPECT_EQ(soft_stack_limit(), c.expected) << "soft limit " << c.soft;
  }
  ASSERT_EQ(::setrlimit(RLIMIT_STACK, &saved), 0);
}

// Uses about `depth` KiB of stack; returns depth + 1.
int descend(int depth) {
  volatile char frame[1024];
  frame[depth % 1024] = 1;
  return depth == 0 ? 1 : descend(depth - 1) + frame[depth % 1024];
}

// In a child process: the hard limit cannot be raised again.
[[noreturn]] void descend_below_a_low_hard_limit() {
  const rlimit low{128 << 10, 128 << 10};
  if (::setrlimit(RLIMIT_STACK, &low) != 0) std::_Exit(2);
  std::_Exit(run_with_stack_room([] { return descend(2048) == 2049 ? 3 : 4; }));
}

TEST(Stack, RunWithStackRoomGivesTheRoomBelowALowHardLimit) {
  EXPECT_EXIT(descend_below_a_low_hard_limit(), ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace vvv
