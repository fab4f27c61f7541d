// The cexec listing: the daemon's functions as command lines to type.
//
// First the line "see: " + kAdminApiDocLink, then one line per function in
// catalogue order: program name, " cexec ", the function name, and for each
// argument in the function's order a blank and its pattern, "--name=<Type>"
// for a required argument, "[--name=<Type>]" for an optional one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "admin/catalogue.h"

namespace vvv {

inline constexpr std::string_view kAdminApiDocLink =
    "https://morlen.example/doc/admin-api.md#functions";

std::string cexec_listing(std::string_view program_name, const std::vector<Func>& functions);

}  // namespace vvv
