/*
 * Drives write_all into a full non-blocking pipe that a second thread drains, and ends child
 * processes by abort or an uncaught exception to check the fault handlers' exit status and
 * message.
 */
#include "tool/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace vvv {
namespace {

TEST(Output, WriteAllWaitsWhileANonBlockingPipeIsFull) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Only the write end is non-blocking; the reader's read still waits for data.
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
  // Fill the pipe first, so the writes below meet EAGAIN until the reader
  // has drained it.
  std::string filler;
  char block[4096] = {};
  ssize_t n = 0;
  while ((n = ::write(fds[1], block, sizeof block)) > 0) filler.append(block, n);
  ASSERT_EQ(errno, EAGAIN);

  std::string text;
  for (int i = 0; text.size() < (1 << 20); ++i) text += std::to_string(i) + '\n';
  std::string got;
  std::thread reader([&] {
    char buffer[8192];
    ssize_t r = 0;
    while ((r = ::read(fds[0], buffer, sizeof buffer)) > 0) got.append(buffer, r);
  });
  const bool written = write_all(fds[1], text);
  ::close(fds[1]);
  // The reader stops once read returns 0, which needs the write end closed; joining before that
  // close would hang.
  reader.join();
  ::close(fds[0]);
  EXPECT_TRUE(written);
  EXPECT_EQ(got, filler + text);
}

TEST(Output, InternalFaultsEndWithStatus101AndADiagnostic) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        install_fault_handlers();
        std::abort();
      },
      ::testing::ExitedWithCode(101), "^fatal error: internal fault\n$");
  // An exception that leaves a thread's function calls std::terminate, so join never gets to
  // rethrow it.
  EXPECT_EXIT(
      {
        install_fault_handlers();
        std::thread([] { throw std::runtime_error("no more room"); }).join();
      },
      ::testing::ExitedWithCode(101), "^fatal error: unexpected failure: no more room\n$");
}

}  // namespace
}  // namespace vvv
