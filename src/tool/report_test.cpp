/*
 * Pins the exact text of program names and error reports, including an empty argv and an empty
 * name.
 */
#include "tool/report.h"

#include <gtest/gtest.h>

namespace vvv {
namespace {

TEST(Report, ProgramNameIsTheLastPathComponent) {
  EXPECT_EQ(program_name({"/opt/x/vevivivuve"}), "vevivivuve");
  EXPECT_EQ(program_name({"mt"}), "mt");
  EXPECT_EQ(program_name({"/opt/x/"}), "");
  EXPECT_EQ(program_name({}), "vevivivuve");
}

TEST(Report, OneLinePerCause) {
  // The causes are nested, b under a, yet are expected as a flat list, outermost first.
  const ErrorReport report =
      ErrorReport("Error calling morlen.invoke").caused_by(ErrorReport("a").caused_by("b"));
  EXPECT_EQ(format_report("mt", report), "mt: Error calling morlen.invoke\n - a\n - b\n");
  EXPECT_EQ(format_report("", ErrorReport("x")), ": x\n");
}

}  // namespace
}  // namespace vvv
