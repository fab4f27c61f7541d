// The cexec listing: the daemon's functions as command lines to type.
//
// First the line "see: " + kAdminApiDocLink, then one line per function in
// catalogue order: program name, " cexec ", the function name, and for each
// argument in the function's order a blank and its pattern, "--name=<Type>"
// for a required argument, "[--name=<Type>]" for an optional one.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/catalogue.h"

namespace vvv {

inline constexpr std::string_view kAdminApiDocLink =
    "https://morlen.example/doc/admin-api.md#functions";

// Writes the listing through `write` in pieces of about 64 KiB (a piece ends
// with a whole line), so that it is never held whole: a catalogue of a
// hundred thousand functions and a long program name would make it
// gigabytes.
void write_cexec_listing(std::string_view program_name, const std::vector<Func>& functions,
                         const std::function<void(std::string_view)>& write);

}  // namespace vvv
