#include "tool/grammar.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace vvv {
namespace {

constexpr const char* kCexecLong =
    "Call specified morlen RPC, or list available RPCs if none specified\n"
    "\n"
    "Examples:\n"
    "Allocator_bytesAllocated      # Determine how many bytes are allocated\n"
    "Core_pid                      # Get the morlen core pid number\n"
    "ReachabilityCollector_getPeerInfo\n"
    "    --page=<Int>              # Get information about your peers (paginated)\n"
    "SupernodeHunter_status        # Get a status report from the snode hunter\n"
    "\n"
    "See: https://morlen.example/doc/admin-api.md#functions";

constexpr const char* kPingLong =
    "Send a morlen ping to a node\n"
    "\n"
    "Morlen pings come in two varieties, a router ping and a switch ping.\n"
    "A router ping is a normal inter-router query without any specific\n"
    "payload, and a switch ping is a special (unencrypted) message which\n"
    "is handled at a lower level.\n"
    "\n"
    "The default type of ping to send is a route ping, all other types\n"
    "are varients of switch ping.\n"
    "\n"
    "The destination may be specified in one of three ways:\n"
    "\n"
    "- Path only, e.g.\n"
    "    morlentool ping 0000.0000.0260.0027\n"
    "    Only valid for switch pings\n"
    "- Full address, e.g.\n"
    "    morlentool ping "
    "v21.0000.0000.0260.0027.znrj10d4s005qyg2wg2sx54k4yrqjxyvkc1pz4vqfzxdv5sxvds0.k\n"
    "    Valid for any ping type, no resolution is performed\n"
    "- IPv6 address, e.g.\n"
    "    morlentool ping fc7f:fdb2:e104:39d7:ed74:446a:3c9f:6b4e\n"
    "    Valid for any ping type, path resolution must be performed\n"
    "\n"
    "Resolution can be performed in one of four ways:\n"
    "\n"
    "- {session | s} check for an active communication session with the destination\n"
    "    if one is not present then fail.\n"
    "- {snode | n} query the supernode for a path to the destination\n"
    "- {default | d} check for a session first then fallback to the snode\n"
    "- {no | 0} refuse to resolve, error out if resolution is required\n"
    "\n";

const std::vector<CommandDef> kCommands = {
    {"",
     "Command line tool for querying morlen admin API.",
     nullptr,
     {{"address", "-a", "--address", "IP", ValueType::Text,
       "Remote IP address (either IPv4 or IPv6)"},
      {"port", "-p", "--port", "PORT", ValueType::U16, "Remote UDP port"},
      {"password", "-P", "--password", "PASSWORD", ValueType::Text,
       "Connection password for morlen instance"},
      {"morlenadmin", "-c", "--morlenadmin", "PATH", ValueType::Text,
       "Path to config file (~/.morlenadmin used by default)"}},
     {},
     Subcommands::Required},
    {"cexec",
     "Call specified morlen RPC, or list available RPCs if none specified",
     kCexecLong,
     {},
     {{"rpc", "RPC", "Name of the specified RPC to call, or list RPCs if none", false, false},
      {"args", "ARGS", "Arguments to the specified RPC, in the form --name=value", false, true}},
     Subcommands::None},
    {"peers",
     "Perform operations with morlen peers (show current peers by default)",
     nullptr,
     {},
     {},
     Subcommands::Optional},
    {"peers show",
     "Show current morlen peers (default)",
     nullptr,
     {{"ip6", "-6", "--ip6", nullptr, ValueType::Flag, "Print ipv6 of peers rather than pubkeys"}},
     {},
     Subcommands::None},
    {"ping",
     nullptr,
     kPingLong,
     {{"typ", "-t", "--type", "TYP", ValueType::PingType,
       "Send this type of ping message, default: \"router\""},
      {"resolve", "-r", "--resolve", "RESOLVE", ValueType::ResolveMethod,
       "resolve the path using this method, default: \"default\""},
      {"count", "-c", "--count", "COUNT", ValueType::U32, "stop after <count> replies"},
      {"length", "-l", "--length", "LENGTH", ValueType::U16,
       "number of data bytes to be sent, default: pattern.len() or zero"},
      {"pattern", "-p", "--pattern", "PATTERN", ValueType::Text,
       "hex data pattern, default: --length random bytes, if length > pattern.len(), pattern is "
       "repeated"},
      {"verbose", "-v", "--verbose", nullptr, ValueType::Flag,
       "Display additional data, including the entire response in the case of router ping"}},
     {{"dest", "DEST", "destination path, address, or IPv6", true, false}},
     Subcommands::None},
    {"route", "Get route to destination", nullptr, {}, {}, Subcommands::Required},
    {"route get",
     "Get the route to a given destination",
     nullptr,
     {{"from", nullptr, "--from", "FROM", ValueType::RouteSource, nullptr}},
     {{"dest", "DEST", nullptr, true, false}, {"origin", "ORIGIN", nullptr, false, false}},
     Subcommands::None},
    {"session",
     "Perform operations with morlen sessions (show current sessions by default)",
     nullptr,
     {},
     {},
     Subcommands::Optional},
    {"session show",
     "Show current morlen sessions (default)",
     nullptr,
     {{"ip6", "-6", "--ip6", nullptr, ValueType::Flag,
       "Print ipv6 of sessions rather than pubkeys"}},
     {},
     Subcommands::None},
    {"util",
     "Locally perform utility functions over data (public and private keys)",
     nullptr,
     {},
     {},
     Subcommands::Required},
    {"util key2ip6",
     "Calculate IPv6 address(es) to be assigned to peer(s) depending on their public key(s)",
     nullptr,
     {},
     {{"PUBKEY", "PUBKEY", "One or more public keys to calculate IPv6 addresses from", true, true}},
     Subcommands::None},
    {"util priv2pub",
     "Calculate the public key(s) which correspond to the given private key(s)",
     nullptr,
     {},
     {{"PRIVKEY", "PRIVKEY",
       "One or more private keys to calculate their corresponding public keys", true, true}},
     Subcommands::None},
    {"util keygen",
     "Generate a private-public key pair, and display it along with its IPv6 address",
     nullptr,
     {},
     {},
     Subcommands::None},
};

// ---------------------------------------------------------------------------
// Table helpers

const CommandDef* find_command(std::string_view path) {
  for (const auto& c : kCommands) {
    if (path == c.path) return &c;
  }
  return nullptr;
}

std::string_view last_word(std::string_view path) {
  const auto space = path.rfind(' ');
  return space == std::string_view::npos ? path : path.substr(space + 1);
}

// Direct children of `path`, in table order.
std::vector<const CommandDef*> children(std::string_view path) {
  std::vector<const CommandDef*> out;
  for (const auto& c : kCommands) {
    std::string_view p = c.path;
    if (p.empty()) continue;
    const auto space = p.rfind(' ');
    const std::string_view parent = space == std::string_view::npos ? "" : p.substr(0, space);
    if (parent == path) out.push_back(&c);
  }
  return out;
}

std::string join_path(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  return std::string(a) + " " + std::string(b);
}

std::string join_words(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out = join_path(out, w);
  return out;
}

// ---------------------------------------------------------------------------
// Value types

struct Choice {
  std::string_view name;
  std::string_view alias;  // empty when none
  int value;               // the enumerator of PingType, ResolveMethod or RouteSource
};

const std::vector<Choice>& choices(ValueType type) {
  static const std::vector<Choice> ping = {
      {"router", "", static_cast<int>(PingType::Router)},
      {"switch", "", static_cast<int>(PingType::Switch)},
      {"getkey", "", static_cast<int>(PingType::Getkey)},
      {"lladdr", "", static_cast<int>(PingType::Lladdr)},
      {"rpath", "", static_cast<int>(PingType::Rpath)},
      {"snode", "", static_cast<int>(PingType::Snode)}};
  static const std::vector<Choice> resolve = {
      {"session", "s", static_cast<int>(ResolveMethod::Session)},
      {"snode", "n", static_cast<int>(ResolveMethod::Snode)},
      {"default", "d", static_cast<int>(ResolveMethod::Default)},
      {"no", "0", static_cast<int>(ResolveMethod::No)}};
  static const std::vector<Choice> source = {
      {"session", "", static_cast<int>(RouteSource::Session)},
      {"snode", "", static_cast<int>(RouteSource::Snode)}};
  static const std::vector<Choice> none;
  switch (type) {
    case ValueType::PingType:
      return ping;
    case ValueType::ResolveMethod:
      return resolve;
    case ValueType::RouteSource:
      return source;
    default:
      return none;
  }
}

// The enumerator that `text` names in the choice set (aliases included), or nothing.
std::optional<int> choice_value(ValueType type, std::string_view text) {
  for (const Choice& c : choices(type)) {
    if (text == c.name || (!c.alias.empty() && text == c.alias)) return c.value;
  }
  return std::nullopt;
}

// A decimal integer with an optional leading sign, within [0, max].
std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Leading zeros change no value, however many there are.
  while (text.size() > 1 && text[0] == '0') text.remove_prefix(1);
  if (text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  if (negative && value != 0) return std::nullopt;
  if (value > max) return std::nullopt;
  return value;
}

std::string option_display(const OptionDef& o) {
  std::string s = o.long_name;
  if (o.value_name) s += std::string(" <") + o.value_name + ">";
  return s;
}

// Checks one option value; returns the error message or "".
std::string check_value(const OptionDef& o, const std::string& value) {
  const std::string head = "invalid value '" + value + "' for '" + option_display(o) + "': ";
  switch (o.type) {
    case ValueType::U16:
      if (!parse_unsigned(value, 65535)) return head + "expected an integer from 0 to 65535";
      return "";
    case ValueType::U32:
      if (!parse_unsigned(value, 4294967295u)) {
        return head + "expected an integer from 0 to 4294967295";
      }
      return "";
    case ValueType::PingType:
    case ValueType::ResolveMethod:
    case ValueType::RouteSource: {
      if (choice_value(o.type, value)) return "";
      std::string names;
      for (const auto& c : choices(o.type)) {
        if (!names.empty()) names += ", ";
        names += c.name;
      }
      return head + "possible values: " + names;
    }
    default:
      return "";
  }
}

// ---------------------------------------------------------------------------
// Help

std::string usage_line(const std::string& bin, const CommandDef& c) {
  std::string s = "Usage: " + bin;
  if (*c.path) s += std::string(" ") + c.path;
  s += " [OPTIONS]";
  for (const auto& p : c.positionals) {
    std::string v = std::string("<") + p.value_name + ">";
    if (!p.required) v = "[" + std::string(p.value_name) + "]";
    if (p.many) v += "...";
    s += " " + v;
  }
  if (c.subcommands == Subcommands::Required) s += " <COMMAND>";
  if (c.subcommands == Subcommands::Optional) s += " [COMMAND]";
  return s;
}

void append_rows(std::string& out, const std::vector<std::pair<std::string, std::string>>& rows) {
  std::size_t width = 0;
  for (const auto& r : rows) width = std::max(width, utf8_length(r.first));
  for (const auto& r : rows) {
    out += "  " + r.first;
    if (r.second.empty()) {
      out += "\n";
      continue;
    }
    out += std::string(width - utf8_length(r.first) + 2, ' ');
    // Continuation lines of a multi-line text line up under its first line.
    const std::string indent(width + 4, ' ');
    std::string_view text = r.second;
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    std::size_t start = 0;
    bool first = true;
    while (start <= text.size()) {
      const auto nl = text.find('\n', start);
      const auto line =
          text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
      if (!first) out += line.empty() ? "" : indent;
      out.append(line);
      out += "\n";
      first = false;
      if (nl == std::string_view::npos) break;
      start = nl + 1;
    }
  }
}

}  // namespace

const std::vector<CommandDef>& command_table() { return kCommands; }

std::string help_text(const std::string& bin, const std::string& path, bool long_help) {
  const CommandDef* c = find_command(path);
  if (!c) return "";
  std::string out;
  const char* desc = long_help && c->long_desc ? c->long_desc : c->short_desc;
  if (desc) {
    std::string_view d = desc;
    while (!d.empty() && d.back() == '\n') d.remove_suffix(1);
    out.append(d);
    out += "\n\n";
  }
  out += usage_line(bin, *c) + "\n";

  const auto subs = children(path);
  if (!subs.empty()) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto* s : subs) {
      const char* text = s->short_desc ? s->short_desc : s->long_desc;
      rows.emplace_back(std::string(last_word(s->path)), text ? text : "");
    }
    rows.emplace_back("help", "Print this message or the help of the given subcommand(s)");
    out += "\nCommands:\n";
    append_rows(out, rows);
  }
  if (!c->positionals.empty()) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& p : c->positionals) {
      std::string name =
          std::string(p.required ? "<" : "[") + p.value_name + (p.required ? ">" : "]");
      if (p.many) name += "...";
      rows.emplace_back(name, p.help ? p.help : "");
    }
    out += "\nArguments:\n";
    append_rows(out, rows);
  }
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& o : c->options) {
    std::string name = o.short_name ? std::string(o.short_name) + ", " : "    ";
    name += o.long_name;
    if (o.value_name) name += std::string(" <") + o.value_name + ">";
    std::string help = o.help ? o.help : "";
    const auto& set = choices(o.type);
    if (!set.empty()) {
      std::string names;
      for (const auto& ch : set) {
        if (!names.empty()) names += ", ";
        names += ch.name;
      }
      help += (help.empty() ? "" : " ") + std::string("[possible values: ") + names + "]";
    }
    rows.emplace_back(name, help);
  }
  // The hints only where --help shows more than -h: a long description.
  rows.emplace_back("-h, --help", !c->long_desc ? "Print help"
                                  : long_help   ? "Print help (see a summary with '-h')"
                                                : "Print help (see more with '--help')");
  if (path.empty()) rows.emplace_back("-V, --version", "Print version");
  out += "\nOptions:\n";
  append_rows(out, rows);
  return out;
}

namespace {

// ---------------------------------------------------------------------------
// Parsing

std::string usage_error(const std::string& bin, const std::string& path, const std::string& msg) {
  const CommandDef* c = find_command(path);
  std::string out = "error: " + msg + "\n\n";
  if (c) out += usage_line(bin, *c) + "\n\n";
  out += "For more information, try '--help'.\n";
  return out;
}

struct Node {
  const CommandDef* command;
  CLI::App* app;
  std::map<std::string, CLI::Option*> options;      // by id
  std::map<std::string, CLI::Option*> positionals;  // by id
  std::vector<CLI::Option*> digits;                 // the hidden -0 to -9 of this level
};

// What CLI11 records for a flag given without a value. The arguments are
// checked to be UTF-8 before parsing, so no value typed after "=" can equal
// it: a flag whose result is anything else was given one.
constexpr std::string_view kFlagPresent = "\xff";
// Stands for the empty value given after "=" ("--pattern="), which CLI11
// would otherwise take for no value at all and fill from the next item. Not
// UTF-8 either, so no typed value can equal it.
constexpr std::string_view kEmptyValue = "\xfe";

// An option's value as typed.
std::string typed_value(const std::string& raw) { return raw == kEmptyValue ? "" : raw; }

// The option of `command` with that long ("--address") or short ("-a") name.
const OptionDef* option_of(const CommandDef& command, std::string_view name) {
  for (const auto& o : command.options) {
    if (o.long_name == name || (o.short_name && o.short_name == name)) return &o;
  }
  return nullptr;
}

// An option of that name at some level. CLI11 names options by their long
// name in messages such as "--address: 1 required  missing".
const OptionDef* option_named(std::string_view name) {
  for (const auto& c : kCommands) {
    if (const OptionDef* o = option_of(c, name)) return o;
  }
  return nullptr;
}

std::string unexpected(std::string_view item) {
  return "unexpected argument '" + std::string(item) + "' found";
}

std::string flag_value_error(std::string_view flag, std::string_view value) {
  return "unexpected value '" + std::string(value) + "' for '" + std::string(flag) +
         "' found; no more were expected";
}

// What an option-like item names at a level.
enum class ItemKind { Unknown, Flag, Valued, Help, Version };

ItemKind kind_at(const std::string& level, std::string_view name) {
  if (name == "-h" || name == "--help") return ItemKind::Help;
  if (level.empty() && (name == "-V" || name == "--version")) return ItemKind::Version;
  const OptionDef* o = option_of(*find_command(level), name);
  if (o == nullptr) return ItemKind::Unknown;
  return o->type == ValueType::Flag ? ItemKind::Flag : ItemKind::Valued;
}

bool is_flag_kind(ItemKind kind) {
  return kind == ItemKind::Flag || kind == ItemKind::Help || kind == ItemKind::Version;
}

// How a usage error names an unexpected item that looks like an option of
// `level`: by the option alone, without what was typed with it ("--password"
// of "--password=x"; "-P" of "-Px", the first letter of a group that is no
// flag of the level). A password given to a misplaced option is then not
// printed back. Other items are named as typed.
std::string shown_item(const std::string& level, std::string_view item) {
  if (item.starts_with("--")) return std::string(item.substr(0, item.find('=')));
  if (item.size() > 2 && item.starts_with('-')) {
    for (std::size_t i = 1; i < item.size();) {
      // One character, all of its bytes (the items are valid UTF-8).
      std::size_t end = i + 1;
      while (end < item.size() && (static_cast<unsigned char>(item[end]) & 0xC0) == 0x80) ++end;
      std::string name = "-" + std::string(item.substr(i, end - i));
      if (!is_flag_kind(kind_at(level, name))) return name;
      i = end;
    }
  }
  return std::string(item);
}

// What a first reading of the items (those before "--") found.
struct Request {
  std::size_t at;      // the item's index
  char kind;           // 'h' (-h), 'H' (--help) or 'V' (-V, --version)
  std::string level;   // the command path it belongs to
  std::string before;  // the part of a group of short flags before it ("-vv" of "-vvh")
};
struct Prepared {
  // The first item that asks for help or the version.
  std::optional<Request> request;
  // The first flag given a value with "=", before any request: its level
  // and message.
  std::optional<std::pair<std::string, std::string>> error;
  // The command path the items lead to.
  std::string level;
};

// Reads the items in order the way CLI11 will, following the subcommands
// named, to settle what CLI11 does not do as this grammar wants:
// - a short option takes its value after "=" as a long one does ("-p=9",
//   also at the end of a group of short flags, "-vc=1"), where CLI11 would
//   take "=9" for the value;
// - a value after "=" may be empty ("--pattern="): it is marked
//   kEmptyValue, where CLI11 would take the next item instead;
// - a flag given a value ("--ip6=", "-v=1", "--help=x") is refused;
// - the first request for help or the version is found, also inside a
//   group of short flags ("-vh"), so that the first one given wins.
// The item after an option that takes a value is that value, whatever it
// looks like, as for CLI11.
Prepared prepare_items(std::vector<std::string>& tokens) {
  Prepared found;
  std::string level;
  bool value_next = false;
  auto note = [&found, &level](std::size_t at, ItemKind kind, char form, std::string before) {
    if (found.request || found.error) return;
    if (kind != ItemKind::Help && kind != ItemKind::Version) return;
    found.request = Request{at, kind == ItemKind::Help ? form : 'V', level, std::move(before)};
  };
  auto refuse = [&found, &level](std::string_view flag, std::string_view value) {
    if (!found.request && !found.error) found.error = {level, flag_value_error(flag, value)};
  };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    std::string& t = tokens[i];
    if (value_next) {
      value_next = false;
      continue;
    }
    if (t.size() > 2 && t.starts_with("--")) {
      const std::size_t eq = t.find('=');
      const std::string name = t.substr(0, eq);
      const ItemKind kind = kind_at(level, name);
      if (eq == std::string::npos) {
        value_next = kind == ItemKind::Valued;
        note(i, kind, 'H', "");
      } else if (is_flag_kind(kind)) {
        refuse(name, std::string_view(t).substr(eq + 1));
      } else if (kind == ItemKind::Valued && eq + 1 == t.size()) {
        t += kEmptyValue;
      }
      continue;
    }
    if (t.size() > 1 && t[0] == '-') {
      // A group of short options: flags, then at most one that takes a value
      // (attached, after "=", or the next item).
      for (std::size_t j = 1; j < t.size(); ++j) {
        const std::string name{'-', t[j]};
        const ItemKind kind = kind_at(level, name);
        const bool equals = j + 1 < t.size() && t[j + 1] == '=';
        // A digit no option of the level has is taken as a flag too, and
        // refused after parsing (Parser::stray_digit).
        if (kind == ItemKind::Unknown && !(t[j] >= '0' && t[j] <= '9')) break;
        if (kind == ItemKind::Unknown || is_flag_kind(kind)) {
          if (equals && kind != ItemKind::Unknown) {
            refuse(name, std::string_view(t).substr(j + 2));
            break;
          }
          note(i, kind, 'h', t.substr(0, j));
          continue;
        }
        if (j + 1 == t.size()) {
          value_next = true;
        } else if (equals) {
          t.erase(j + 1, 1);
          if (j + 1 == t.size()) t += kEmptyValue;
        }
        break;
      }
      continue;
    }
    // A word: the subcommand it names, if any, is the level from here on.
    for (const CommandDef* child : children(level)) {
      if (last_word(child->path) == t) {
        level = child->path;
        break;
      }
    }
  }
  found.level = level;
  return found;
}

class Parser {
 public:
  // Only the subcommands whose names occur among `tokens` are built: CLI11
  // matches a subcommand by its exact name, so one that is never named can
  // never be matched, and leaving it out only saves building it (a good
  // part of the start-up of a short command).
  Parser(std::string bin, const std::vector<std::string>& tokens)
      : bin_(std::move(bin)), named_(tokens.begin(), tokens.end()) {
    for (const auto& t : tokens) {
      if (t == "--") break;
      if (t.size() < 2 || t[0] != '-' || t[1] == '-') continue;
      for (const char c : t) {
        if (c >= '0' && c <= '9') hyphen_digits_.insert(c);
      }
    }
    root_.name(kToolName);
    build(root_, "");
  }

  ParseOutcome run(std::vector<std::string> tokens);

  // After run(): the index of the item that asked for help or the version,
  // when that is what run() answered.
  std::optional<std::size_t> help_at() const { return help_at_; }
  // After run(): the part of that item before the request when it is a
  // group of short flags ("-vv" of "-vvh"), else empty.
  const std::string& help_item_before() const { return help_item_before_; }
  // After run(): whether that item was -h, --help, -V or --version (or a
  // group of short flags holding one), not the help subcommand.
  bool flag_request() const { return flag_request_; }
  // After run(): whether its usage error says only that something required
  // is missing.
  bool incomplete() const { return incomplete_; }

 private:
  void build(CLI::App& app, const std::string& path) {
    const CommandDef* command = find_command(path);
    Node node{command, &app, {}, {}, {}};
    app.set_help_flag("-h,--help");
    if (path.empty()) {
      app.set_version_flag("-V,--version", std::string(kToolName) + " " + kToolVersion);
    }
    for (const auto& o : command->options) {
      std::string names =
          o.short_name ? std::string(o.short_name) + "," + o.long_name : o.long_name;
      CLI::Option* opt;
      if (o.type == ValueType::Flag) {
        const std::string present = "{" + std::string(kFlagPresent) + "}";
        std::string flag_names;
        if (o.short_name) {
          flag_names += o.short_name;
          flag_names += present;
          flag_names += ',';
        }
        flag_names += o.long_name;
        flag_names += present;
        opt = app.add_flag(flag_names);
      } else {
        opt = app.add_option(names)->type_size(1)->allow_extra_args(false);
      }
      opt->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
      node.options[o.id] = opt;
    }
    // CLI11 takes an item such as -5 or -1.5 for a positional value when no
    // option of the level is named by its first digit. Here an item that
    // begins with a hyphen is an option unless it follows "--": each free
    // digit gets a hidden flag, so that such an item is parsed as an option
    // and refused as undefined. Only the digits that occur in such items
    // are needed.
    for (const char d : hyphen_digits_) {
      const std::string name{'-', d};
      const bool defined =
          std::any_of(command->options.begin(), command->options.end(),
                      [&](const OptionDef& o) { return o.short_name && o.short_name == name; });
      if (!defined) node.digits.push_back(app.add_flag(name));
    }
    for (const auto& p : command->positionals) {
      CLI::Option* opt = app.add_option(p.id);
      if (p.many) opt->expected(0, 1 << 30)->allow_extra_args(true);
      opt->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
      node.positionals[p.id] = opt;
    }
    const auto subs = children(path);
    if (!subs.empty()) {
      app.require_subcommand(0, 1);
      for (const auto* s : subs) {
        const std::string name(last_word(s->path));
        if (!named_.contains(name)) continue;
        CLI::App* sub = app.add_subcommand(name, "");
        build(*sub, s->path);
      }
    }
    nodes_[path] = node;
  }

  // The levels CLI11 parsed, from the top level down, with their paths.
  std::vector<std::pair<CLI::App*, std::string>> parsed_chain() {
    std::vector<std::pair<CLI::App*, std::string>> chain{{&root_, ""}};
    for (;;) {
      auto subs = chain.back().first->get_subcommands();
      if (subs.empty()) return chain;
      chain.emplace_back(subs.front(), join_path(chain.back().second, subs.front()->get_name()));
    }
  }

  // The path of the deepest parsed subcommand chain.
  std::string parsed_path() { return parsed_chain().back().second; }

  // The usage error for a failure CLI11 reported.
  UsageOutcome parse_failure(const CLI::ParseError& e) {
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
      // A stray digit comes first: what follows it in its item is left over.
      if (auto digit = stray_digit()) return *digit;
      // CLI11 lists extras last-first; name the first one as it was typed,
      // with the usage line of its level.
      const auto chain = parsed_chain();
      for (const auto& [app, level] : chain) {
        const auto extras = app->remaining(false);
        if (!extras.empty()) {
          return UsageOutcome{
              usage_error(bin_, level, unexpected(shown_item(level, extras.front()))), 2};
        }
      }
      return UsageOutcome{usage_error(bin_, chain.back().second, e.what()), 2};
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
      // An option given last, or followed by another option, without its value.
      const std::string_view what = e.what();
      if (const OptionDef* o = option_named(what.substr(0, what.find(':')))) {
        return UsageOutcome{usage_error(bin_, parsed_path(),
                                        "a value is required for '" + option_display(*o) +
                                            "' but none was supplied"),
                            2};
      }
    }
    return UsageOutcome{usage_error(bin_, parsed_path(), e.what()), 2};
  }

  // The usage error for the first hidden digit flag given along the parsed
  // chain ("-5"), if any.
  std::optional<UsageOutcome> stray_digit() {
    for (const auto& [app, path] : parsed_chain()) {
      for (CLI::Option* digit : nodes_[path].digits) {
        if (digit->count() > 0) {
          return UsageOutcome{usage_error(bin_, path, unexpected(digit->get_name())), 2};
        }
      }
    }
    return std::nullopt;
  }

  std::optional<std::size_t> help_at_;
  std::string help_item_before_;
  bool flag_request_ = false;
  bool incomplete_ = false;
  std::string bin_;
  std::set<std::string, std::less<>> named_;
  std::set<char> hyphen_digits_;  // the digits in items that begin with one hyphen
  CLI::App root_;
  std::map<std::string, Node> nodes_;
};

bool is_help_token(std::string_view t) { return t == "-h" || t == "--help"; }

// Splits off the items that follow `cexec`: CLI11 cannot express that they
// may begin with hyphens while -h/--help directly after the function name
// still ask for help. Returns the number of leading tokens CLI11 should see.
struct CexecSplit {
  std::size_t keep;
  std::optional<std::string> rpc;
  std::vector<std::string> args;
  bool help = false;
  bool long_help = false;
  std::size_t help_at = 0;  // the index of the -h/--help item when `help`
};

// Index of the command name: the first token that is not a top-level
// option or the value of one (tokens.size() when there is none).
std::size_t command_index(const std::vector<std::string>& tokens) {
  std::size_t i = 0;
  while (i < tokens.size()) {
    const std::string& t = tokens[i];
    if (t == "--") return tokens.size();
    if (t.size() > 1 && t[0] == '-') {
      i += kind_at("", t) == ItemKind::Valued ? 2 : 1;
      continue;
    }
    break;
  }
  return std::min(i, tokens.size());
}

// The `help` subcommand: `help [COMMAND]...` at the top level or after a
// command group.
struct HelpRequest {
  std::vector<std::string> names;  // the command path whose help is asked for
  std::size_t at;                  // the index of the "help" item
};

std::optional<HelpRequest> help_request(const std::vector<std::string>& tokens) {
  std::size_t i = command_index(tokens);
  std::vector<std::string> path;
  while (i < tokens.size()) {
    if (tokens[i] == "help") {
      path.insert(path.end(), tokens.begin() + static_cast<std::ptrdiff_t>(i) + 1, tokens.end());
      return HelpRequest{std::move(path), i};
    }
    const std::string next = join_path(join_words(path), tokens[i]);
    if (!find_command(next) || children(next).empty()) return std::nullopt;
    path.push_back(tokens[i++]);
  }
  return std::nullopt;
}

std::optional<CexecSplit> split_cexec(const std::vector<std::string>& tokens) {
  const std::size_t i = command_index(tokens);
  if (i >= tokens.size() || tokens[i] != "cexec") return std::nullopt;
  CexecSplit split{i + 1, std::nullopt, {}};
  std::size_t k = i + 1;
  if (k >= tokens.size()) return split;
  bool dashes = false;  // after "--", nothing is an option any more
  if (tokens[k] == "--") {
    ++k;
    dashes = true;
  } else if (tokens[k].starts_with('-')) {
    // An option where the function name belongs: -h/--help, or a usage
    // error.
    split.keep = k + 1;
    return split;
  }
  if (k >= tokens.size()) return split;
  split.rpc = tokens[k++];
  if (!dashes && k < tokens.size() && is_help_token(tokens[k])) {
    split.help = true;
    split.long_help = tokens[k] == "--help";
    split.help_at = k;
    return split;
  }
  if (!dashes && k < tokens.size() && tokens[k] == "--") ++k;
  split.args.assign(tokens.begin() + static_cast<std::ptrdiff_t>(k), tokens.end());
  return split;
}

// The help of the `help` subcommand itself (`help help`).
std::string help_of_help(const std::string& bin, const std::string& path) {
  std::string out = "Print this message or the help of the given subcommand(s)\n\nUsage: " + bin;
  if (!path.empty()) out += " " + path;
  out += " help [COMMAND]...\n\nArguments:\n";
  append_rows(out, {{"[COMMAND]...", "Print help for the subcommand(s)"}});
  return out;
}

ParseOutcome Parser::run(std::vector<std::string> tokens) {
  // A request for help or the version before the command name comes before
  // the help subcommand and cexec's own help, which are then not looked for.
  const auto command_at = static_cast<std::ptrdiff_t>(command_index(tokens));
  std::vector<std::string> head(tokens.begin(), tokens.begin() + command_at);
  const bool top_request = prepare_items(head).request.has_value();
  if (auto request = top_request ? std::nullopt : help_request(tokens)) {
    help_at_ = request->at;
    const std::vector<std::string>& names = request->names;
    std::string target;
    for (const auto& name : names) {
      if (name == "help" && &name == &names.back() && !children(target).empty()) {
        return UsageOutcome{help_of_help(bin_, target), 0};
      }
      const std::string next = join_path(target, name);
      // Each name is one word: "peers show" as one item names no command.
      if (name.empty() || name.find(' ') != std::string::npos || !find_command(next)) {
        return UsageOutcome{
            usage_error(bin_, target, "unrecognized subcommand '" + shown_item(target, name) + "'"),
            2};
      }
      target = next;
    }
    return UsageOutcome{help_text(bin_, target, true), 0};
  }
  auto cexec = top_request ? std::nullopt : split_cexec(tokens);
  if (cexec) {
    if (cexec->help) {
      help_at_ = cexec->help_at;
      flag_request_ = true;
      return UsageOutcome{help_text(bin_, "cexec", cexec->long_help), 0};
    }
    tokens.resize(cexec->keep);
  }
  // "--" ends option recognition: what follows fills the positional
  // arguments of the command in order. CLI11 mishandles "--" inside nested
  // subcommands, so the items after it are set aside and placed here.
  std::vector<std::string> after_dashes;
  if (auto dd = std::find(tokens.begin(), tokens.end(), "--"); dd != tokens.end()) {
    after_dashes.assign(dd + 1, tokens.end());
    tokens.erase(dd, tokens.end());
  }
  const Prepared prepared = prepare_items(tokens);
  if (prepared.error) {
    return UsageOutcome{usage_error(bin_, prepared.error->first, prepared.error->second), 2};
  }
  // CLI11 answers a version request as soon as it reads it, and help only
  // after reading everything: the request given first is the one answered.
  // Whatever CLI11 makes of the items after it, the request is answered
  // (parse_items checks the items before it).
  auto answer_request = [&](char caught) {
    flag_request_ = true;
    std::string path;
    char kind = caught;
    if (const auto& request = prepared.request) {
      help_at_ = request->at;
      help_item_before_ = request->before.size() > 1 ? request->before : "";
      kind = request->kind;
      path = request->level;
    } else {
      // The first command along the parsed chain whose help flag was given.
      const auto chain = parsed_chain();
      auto asked = std::find_if(chain.begin(), chain.end(), [](const auto& level) {
        return level.first->get_help_ptr() == nullptr || level.first->get_help_ptr()->count() > 0;
      });
      path = (asked == chain.end() ? chain.back() : *asked).second;
    }
    if (kind == 'V') return UsageOutcome{std::string(kToolName) + " " + kToolVersion + "\n", 0};
    return UsageOutcome{help_text(bin_, path, kind == 'H'), 0};
  };
  std::vector<std::string> reversed(tokens.rbegin(), tokens.rend());
  try {
    root_.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return answer_request('h');
  } catch (const CLI::CallForVersion&) {
    return answer_request('V');
  } catch (const CLI::ParseError& e) {
    if (prepared.request) return answer_request(prepared.request->kind);
    return parse_failure(e);
  }
  if (prepared.request) return answer_request(prepared.request->kind);

  if (auto digit = stray_digit()) return *digit;
  const std::string path = parsed_path();
  const Node& leaf = nodes_[path];
  // An item that begins with a hyphen and that CLI11 took for a positional
  // value ("-!", "---") is an undefined option: only "--" makes such items
  // values. A lone "-" stays a value, except where cexec's function name
  // belongs (cexec's own items never reach CLI11 otherwise).
  for (const auto& [id, opt] : leaf.positionals) {
    for (const std::string& v : opt->results()) {
      if (v.starts_with('-') && (v.size() > 1 || path == "cexec")) {
        return UsageOutcome{usage_error(bin_, path, unexpected(shown_item(path, v))), 2};
      }
    }
  }

  // Repetitions, flag values and typed values, level by level.
  std::string walk;
  while (true) {
    const Node& node = nodes_[walk];
    for (const auto& o : node.command->options) {
      CLI::Option* opt = node.options.at(o.id);
      if (opt->count() > 1) {
        return UsageOutcome{
            usage_error(bin_, walk,
                        "the argument '" + option_display(o) + "' cannot be used multiple times"),
            2};
      }
      if (opt->count() == 1) {
        const std::string v = typed_value(opt->results().front());
        if (o.type == ValueType::Flag && opt->results().front() != kFlagPresent) {
          return UsageOutcome{usage_error(bin_, walk, flag_value_error(o.long_name, v)), 2};
        }
        if (auto err = check_value(o, v); !err.empty()) {
          return UsageOutcome{usage_error(bin_, walk, err), 2};
        }
      }
    }
    if (walk == path) break;
    const auto rest = std::string_view(path).substr(walk.empty() ? 0 : walk.size() + 1);
    walk = join_path(walk, rest.substr(0, rest.find(' ')));
  }

  // Groups without their subcommand. Items after "--" are values, which a
  // group takes none of.
  if (leaf.command->subcommands == Subcommands::Required) {
    if (!after_dashes.empty()) {
      return UsageOutcome{usage_error(bin_, path, unexpected(after_dashes.front())), 2};
    }
    incomplete_ = true;
    if (path.empty()) {
      return UsageOutcome{
          usage_error(bin_, path, "A subcommand is required but one was not provided."), 2};
    }
    return UsageOutcome{help_text(bin_, path, false), 2};
  }
  std::map<std::string, std::vector<std::string>> positional_values;
  for (const auto& p : leaf.command->positionals) {
    positional_values[p.id] = leaf.positionals.at(p.id)->results();
  }
  const auto& positionals = leaf.command->positionals;
  for (auto& item : after_dashes) {
    // The first positional with room for one more value takes the item.
    const auto slot = std::find_if(positionals.begin(), positionals.end(), [&](const auto& p) {
      return p.many || positional_values[p.id].empty();
    });
    if (slot == positionals.end()) {
      return UsageOutcome{usage_error(bin_, path, unexpected(item)), 2};
    }
    positional_values[slot->id].push_back(std::move(item));
  }
  for (const auto& p : leaf.command->positionals) {
    if (p.required && positional_values[p.id].empty()) {
      incomplete_ = true;
      return UsageOutcome{usage_error(bin_, path,
                                      std::string("the following required arguments were not "
                                                  "provided: <") +
                                          p.value_name + ">"),
                          2};
    }
  }

  // Build Args.
  auto text = [&](const std::string& at, const char* id) -> std::optional<std::string> {
    if (at == path && positional_values.count(id)) {
      const auto& values = positional_values[id];
      if (values.empty()) return std::nullopt;
      return values.front();
    }
    CLI::Option* opt = nodes_[at].options.at(id);
    if (opt->count() == 0) return std::nullopt;
    return typed_value(opt->results().front());
  };
  auto all = [&](const std::string&, const char* id) { return positional_values[id]; };
  auto flag = [&](const std::string& at, const char* id) {
    return nodes_[at].options.at(id)->count() > 0;
  };

  Args args;
  if (auto v = text("", "address")) args.common.address = *v;
  if (auto v = text("", "port")) {
    args.common.port = static_cast<std::uint16_t>(*parse_unsigned(*v, 65535));
  }
  if (auto v = text("", "password")) args.common.password = *v;
  if (auto v = text("", "morlenadmin")) args.common.morlenadmin = *v;

  if (path == "cexec") {
    CexecArgs c;
    if (cexec) {
      c.rpc = cexec->rpc;
      c.args = cexec->args;
    }
    args.command = std::move(c);
  } else if (path == "peers" || path == "peers show") {
    args.command = PeersArgs{ShowArgs{path == "peers show" && flag(path, "ip6")}};
  } else if (path == "session" || path == "session show") {
    args.command = SessionArgs{ShowArgs{path == "session show" && flag(path, "ip6")}};
  } else if (path == "ping") {
    PingArgs p;
    if (auto v = text(path, "typ")) {
      p.typ = static_cast<PingType>(*choice_value(ValueType::PingType, *v));
    }
    if (auto v = text(path, "resolve")) {
      p.resolve = static_cast<ResolveMethod>(*choice_value(ValueType::ResolveMethod, *v));
    }
    if (auto v = text(path, "count")) {
      p.count = static_cast<std::uint32_t>(*parse_unsigned(*v, 4294967295u));
    }
    if (auto v = text(path, "length")) {
      p.length = static_cast<std::uint16_t>(*parse_unsigned(*v, 65535));
    }
    p.pattern = text(path, "pattern");
    p.verbose = flag(path, "verbose");
    p.dest = *text(path, "dest");
    args.command = std::move(p);
  } else if (path == "route get") {
    RouteGetArgs r;
    r.dest = *text(path, "dest");
    r.origin = text(path, "origin");
    if (auto v = text(path, "from")) {
      r.from = static_cast<RouteSource>(*choice_value(ValueType::RouteSource, *v));
    }
    args.command = std::move(r);
  } else if (path == "util key2ip6") {
    args.command = Key2Ip6Args{all(path, "PUBKEY")};
  } else if (path == "util priv2pub") {
    args.command = Priv2PubArgs{all(path, "PRIVKEY")};
  } else if (path == "util keygen") {
    args.command = KeygenArgs{};
  } else {
    incomplete_ = true;
    return UsageOutcome{
        usage_error(bin_, path, "A subcommand is required but one was not provided."), 2};
  }
  return args;
}

}  // namespace

namespace {

// Parses items known to be UTF-8. `flag_request` tells whether the outcome
// answers -h, --help, -V or --version.
ParseOutcome parse_items(const std::string& bin, const std::vector<std::string>& tokens,
                         bool& flag_request) {
  Parser parser(bin, tokens);
  ParseOutcome outcome = parser.run(tokens);
  flag_request = parser.flag_request();
  // Items are taken in order, so help or the version is shown only when
  // nothing before the item that asks for it is wrong; that nothing required
  // has been given yet is no fault.
  if (auto at = parser.help_at()) {
    // With the flags before the request in its own group ("-vv" of "-vvh").
    std::vector<std::string> before(tokens.begin(),
                                    tokens.begin() + static_cast<std::ptrdiff_t>(*at));
    if (!parser.help_item_before().empty()) before.push_back(parser.help_item_before());
    Parser check(bin, before);
    ParseOutcome earlier = check.run(before);
    const auto* usage = std::get_if<UsageOutcome>(&earlier);
    if (usage != nullptr && usage->status != 0 && !check.incomplete()) {
      flag_request = false;
      return earlier;
    }
  }
  return outcome;
}

}  // namespace

ParseOutcome parse_command_line(const std::vector<std::string>& argv) {
  std::string bin = kToolName;
  if (!argv.empty()) {
    const auto slash = argv[0].rfind('/');
    bin = utf8_lossy(slash == std::string::npos ? argv[0] : argv[0].substr(slash + 1));
  }
  if (argv.size() <= 1) return UsageOutcome{help_text(bin, "", false), 2};
  std::vector<std::string> tokens(argv.begin() + 1, argv.end());
  bool flag_request = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!utf8_error_index(tokens[i])) continue;
    // Help or the version asked for before the item is still answered.
    tokens.resize(i);
    if (!tokens.empty()) {
      ParseOutcome before = parse_items(bin, tokens, flag_request);
      const auto* usage = std::get_if<UsageOutcome>(&before);
      if (flag_request && usage != nullptr && usage->status == 0) return before;
    }
    // Named by its place, not its text: the item may be a password.
    return UsageOutcome{usage_error(bin, prepare_items(tokens).level,
                                    "invalid UTF-8 was detected in argument " +
                                        std::to_string(i + 1) + " of the command line"),
                        2};
  }
  return parse_items(bin, tokens, flag_request);
}

}  // namespace vvv
