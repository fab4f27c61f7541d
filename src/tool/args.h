// Args: the parsed command line, as the grammar delivers it to dispatch.
//
// Options that were not given are absent (std::nullopt), never defaulted by
// the parser: commands apply the defaults their help texts name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vvv {

// Connection options; valid only before the command name.
struct CommonArgs {
  std::optional<std::string> address;
  std::optional<std::uint16_t> port;
  std::optional<std::string> password;
  std::optional<std::string> morlenadmin;
};

enum class PingType { Router, Switch, Getkey, Lladdr, Rpath, Snode };
enum class ResolveMethod { Session, Snode, Default, No };
// The methods `route get --from` accepts; absent means ResolveMethod::Default.
enum class RouteSource { Session, Snode };

struct CexecArgs {
  std::optional<std::string> rpc;
  std::vector<std::string> args;
};
struct ShowArgs {
  bool ip6 = false;
};
struct PingArgs {
  std::optional<PingType> typ;
  std::optional<ResolveMethod> resolve;
  std::optional<std::uint32_t> count;
  std::optional<std::uint16_t> length;
  std::optional<std::string> pattern;
  bool verbose = false;
  std::string dest;
};
struct RouteGetArgs {
  std::string dest;
  std::optional<std::string> origin;
  std::optional<RouteSource> from;
};
struct PeersArgs {
  ShowArgs show;  // plain `peers` runs as `peers show`
};
struct SessionArgs {
  ShowArgs show;
};
struct Key2Ip6Args {
  std::vector<std::string> keys;
};
struct Priv2PubArgs {
  std::vector<std::string> keys;
};
struct KeygenArgs {};

using Command = std::variant<CexecArgs, PeersArgs, PingArgs, RouteGetArgs, SessionArgs, Key2Ip6Args,
                             Priv2PubArgs, KeygenArgs>;

struct Args {
  CommonArgs common;
  Command command;
};

}  // namespace vvv
