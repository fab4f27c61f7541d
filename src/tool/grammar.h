// The command-line grammar: one table of commands drives parsing and help.
// Each complete command parses into its own alternative of the Command
// variant (tool/args.h), which dispatch visits case by case.
//
// parse_command_line() turns the process arguments into Args, or into a
// UsageOutcome: a help or version text for standard output (status 0), or a
// usage error / unrequested help for standard error (status 2). The parser
// never applies defaults: an option that is not given is absent in Args.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "tool/args.h"

namespace vvv {

inline constexpr const char* kToolName = "vevivivuve";
#ifndef VVV_VERSION
#error "VVV_VERSION must be defined by the build (the project version)"
#endif
// The project version, which the build passes in (CMake's PROJECT_VERSION).
inline constexpr const char* kToolVersion = VVV_VERSION;

enum class ValueType { Flag, Text, U16, U32, PingType, ResolveMethod, RouteSource };

struct OptionDef {
  const char* id;
  const char* short_name;  // "-p" or nullptr
  const char* long_name;   // "--port"
  const char* value_name;  // "PORT"; nullptr for flags
  ValueType type;
  const char* help;  // may be nullptr
};

struct PositionalDef {
  const char* id;
  const char* value_name;
  const char* help;  // may be nullptr
  bool required;
  bool many;
};

enum class Subcommands { None, Optional, Required };

struct CommandDef {
  const char* path;        // "" for the top level, "route get" for a nested command
  const char* short_desc;  // shown by -h and in command lists; nullptr when none
  const char* long_desc;   // shown by --help; nullptr when the short one serves
  std::vector<OptionDef> options;
  std::vector<PositionalDef> positionals;
  Subcommands subcommands;
};

// Every command, in the order in which they are defined and listed.
const std::vector<CommandDef>& command_table();

struct UsageOutcome {
  std::string text;
  int status;  // 0: help or version on standard output; 2: usage error on standard error
};

using ParseOutcome = std::variant<Args, UsageOutcome>;

// `argv` holds all process arguments, the program's path first.
ParseOutcome parse_command_line(const std::vector<std::string>& argv);

// The help screen of the command at `path`; long = --help, short = -h.
// `bin` is the name shown in usage lines.
std::string help_text(const std::string& bin, const std::string& path, bool long_help);

}  // namespace vvv
