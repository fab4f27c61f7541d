#include "tool/commands/cexec.h"

#include <gtest/gtest.h>

namespace vvv {
namespace {

TEST(Cexec, ListsEachFunctionWithItsArgumentPatterns) {
  const std::vector<Func> functions = {
      {"Admin_example", {{"count", true, ArgType::Int}, {"label", false, ArgType::String}}},
      {"Core_bare", {}},
      {"X_all", {{"d", true, ArgType::Dict}, {"l", false, ArgType::List}}},
  };
  const std::string see = "see: " + std::string(kAdminApiDocLink) + "\n";
  EXPECT_EQ(cexec_listing("mt", functions),
            see +
                "mt cexec Admin_example --count=<Int> [--label=<String>]\n"
                "mt cexec Core_bare\n"
                "mt cexec X_all --d=<Dict> [--l=<List>]\n");
  EXPECT_EQ(cexec_listing("mt", {}), see);
}

}  // namespace
}  // namespace vvv
