#include "tool/grammar.h"

#include <gtest/gtest.h>

#include <utility>

namespace vvv {
namespace {

ParseOutcome parse(std::vector<std::string> words) {
  words.insert(words.begin(), "/usr/bin/vevivivuve");
  return parse_command_line(words);
}

// Status of a usage outcome, or -1 when the line parsed into Args.
int status_of(const ParseOutcome& out) {
  const auto* usage = std::get_if<UsageOutcome>(&out);
  return usage ? usage->status : -1;
}

std::string text_of(const ParseOutcome& out) { return std::get<UsageOutcome>(out).text; }

TEST(Grammar, UsageErrorsAndHelpRequests) {
  struct Case {
    std::vector<std::string> words;
    int status;  // -1: parses into Args
  };
  const Case cases[] = {
      {{}, 2},
      {{"--help"}, 0},
      {{"help"}, 0},
      {{"help", "ping"}, 0},
      {{"help", "route", "get"}, 0},
      {{"help", "nope"}, 2},
      {{"-V"}, 0},
      {{"--version"}, 0},
      {{"peers", "-V"}, 2},
      {{"peers", "show", "-a", "127.0.0.1"}, 2},
      {{"-p", "65536", "peers"}, 2},
      {{"-p", "65535", "peers"}, -1},
      {{"-p", "+80", "peers"}, -1},
      {{"-p", "-0", "peers"}, -1},  // a sign is allowed where the value is in range
      {{"ping", "-c", "-0", "fc00::1"}, -1},
      {{"-p", "-1", "peers"}, 2},
      {{"-p", "1", "-p", "2", "peers"}, 2},
      {{"ping", "-t", "Router", "fc00::1"}, 2},
      {{"ping", "-t", "router", "fc00::1"}, -1},
      {{"ping", "-r", "0", "fc00::1"}, -1},
      {{"ping", "-l", "65536", "fc00::1"}, 2},
      {{"ping", "-c", "4294967295", "fc00::1"}, -1},
      {{"ping", "-c", "4294967296", "fc00::1"}, 2},
      {{"ping", "-v", "-v", "fc00::1"}, 2},
      {{"ping"}, 2},
      {{"ping", "-h"}, 0},
      {{"route"}, 2},
      {{"route", "get"}, 2},
      {{"route", "get", "fc00::1", "--from", "default"}, 2},
      {{"route", "get", "fc00::1", "--from", "snode"}, -1},
      {{"util"}, 2},
      {{"util", "key2ip6"}, 2},
      {{"util", "keygen", "extra"}, 2},
      {{"cexec"}, -1},
      {{"cexec", "--page=1"}, 2},
      {{"cexec", "-h"}, 0},
      {{"cexec", "Core_pid", "--help"}, 0},
      {{"cexec", "Core_pid", "--page=1", "--help"}, -1},
      {{"peers"}, -1},
      {{"session", "show", "-6"}, -1},
      {{"bogus"}, 2},
      {{"ping", "\xFF"}, 2},
      // An item beginning with a hyphen is an option, numbers too, unless "--" came first.
      {{"ping", "-5"}, 2},
      {{"ping", "-1.5"}, 2},
      {{"route", "get", "fc00::1", "-2"}, 2},
      {{"route", "get", "fc00::1", "--", "-2"}, -1},
      {{"util", "key2ip6", "-1"}, 2},
      {{"ping", "-6", "x"}, 2},
      {{"ping", "-t", "switch", "-v0000.0000.0000.0013"}, 2},
      {{"ping", "-v", "-c", "-1", "x"}, 2},
      // Flags take no value, not even "true".
      {{"peers", "show", "--ip6=true"}, 2},
      {{"ping", "--verbose=true", "x"}, 2},
      {{"ping", "-v=1", "x"}, 2},
      // A short option takes its value after "=" as a long one does.
      {{"-p=9", "-a=::1", "ping", "-c=2", "-p=-5", "x"}, -1},
      // Leading zeros do not count against a number's length.
      {{"-p", "00000000000000000000009", "peers"}, -1},
      // Help and the version are shown only when nothing before them is wrong;
      // that something required has not been given yet is no fault.
      {{"-x", "-V"}, 2},
      {{"-x", "peers", "-h"}, 2},
      {{"-x", "help"}, 2},
      {{"-x", "cexec", "Foo", "--help"}, 2},
      {{"-a", "x", "-a", "y", "-V"}, 2},
      {{"-p", "99999", "help"}, 2},
      {{"ping", "-c", "99999999999", "-h"}, 2},
      {{"peers", "show", "-6", "-6", "-h"}, 2},
      {{"-V", "-x"}, 0},
      {{"route", "-h"}, 0},
      {{"route", "get", "-h"}, 0},
      {{"util", "-h"}, 0},
      {{"help", "help"}, 0},
      {{"route", "help", "help"}, 0},
      {{"help", "ping", "help"}, 2},  // only a level with subcommands takes "help"
      {{"help", "util", "keygen", "help"}, 2},
      // After "--", --help is an argument of the function.
      {{"cexec", "--", "Foo", "--help"}, -1},
      // Whatever follows the hyphen, such an item is no value before "--"; a
      // lone "-" is one, except where cexec's function name belongs.
      {{"cexec", "---"}, 2},
      {{"cexec", "-!"}, 2},
      {{"cexec", "-"}, 2},
      {{"util", "key2ip6", "- x"}, 2},
      {{"route", "get", "---"}, 2},
      {{"util", "key2ip6", "-"}, -1},
      // No flag takes a value, not even an empty one; help and version neither.
      {{"peers", "show", "--ip6="}, 2},
      {{"--help=x"}, 2},
      {{"--version=1"}, 2},
      {{"-h=", "peers"}, 2},
      {{"help", ""}, 2},
      {{"help", "", "peers"}, 2},
      // A request for help or the version before an item that is not UTF-8
      // is still answered.
      {{"-V", "\xFF"}, 0},
      {{"util", "keygen", "--help", "\xFF"}, 0},
      {{"help", "\xFF"}, 2},
      {{"\xFF", "-V"}, 2},
      // Inside a group of short flags too, what comes before the request must
      // be right; what follows it is not looked at.
      {{"-5h"}, 2},
      {{"-9V"}, 2},
      {{"ping", "-vvh"}, 2},
      {{"peers", "show", "-66h"}, 2},
      {{"peers", "show", "-6h"}, 0},
      {{"-V", "-p"}, 0},
      {{"ping", "-h", "-c"}, 0},
      // A help name is one word; a group takes no values after "--".
      {{"help", "peers show"}, 2},
      {{"util", "--", "key2ip6", "x"}, 2},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& w : c.words) line += w + " ";
    EXPECT_EQ(status_of(parse(c.words)), c.status) << line;
  }
}

// A command word is a subcommand only at its own level; elsewhere it is an
// unexpected argument of the level reached, named as typed.
TEST(Grammar, CommandWordsOfOtherLevelsAreUnexpected) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"show"}, "unexpected argument 'show' found\n\nUsage: vevivivuve [OPTIONS] <COMMAND>"},
      {{"peers", "show", "util"},
       "unexpected argument 'util' found\n\nUsage: vevivivuve peers show"},
      {{"util", "keygen", "keygen"}, "unexpected argument 'keygen' found"},
      {{"session", "peers"}, "unexpected argument 'peers' found\n\nUsage: vevivivuve session"},
  };
  for (const auto& [words, message] : cases) {
    const ParseOutcome out = parse(words);
    ASSERT_EQ(status_of(out), 2) << words.back();
    EXPECT_NE(text_of(out).find(message), std::string::npos) << text_of(out);
  }
}

// A misplaced option is named without what was typed with it, which may be
// a password; a bad argument is named by its place.
TEST(Grammar, UsageErrorsDoNotPrintWhatWasTypedWithAnOption) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"peers", "--password=hunter2"}, "error: unexpected argument '--password' found"},
      {{"peers", "-Phunter2"}, "error: unexpected argument '-P' found"},
      {{"-vhunter2"}, "error: unexpected argument '-v' found"},
      {{"ping", "-vXhunter2", "x"}, "error: unexpected argument '-X' found"},
      {{"peers", "-\u00fchunter2"}, "error: unexpected argument '-\u00fc' found"},
      {{"cexec", "-Phunter2"}, "error: unexpected argument '-P' found"},
      {{"ping", "---password=hunter2"}, "error: unexpected argument '---password' found"},
      {{"peers", "-Px"}, "error: unexpected argument '-P' found"},
      {{"help", "-Phunter2"}, "error: unrecognized subcommand '-P'"},
      {{"-P", "hunter2\xFF", "peers"}, "error: invalid UTF-8 was detected in argument 2 of"},
  };
  for (const auto& [words, message] : cases) {
    const std::string text = text_of(parse(words));
    EXPECT_EQ(text.rfind(message, 0), 0u) << text;
    EXPECT_EQ(text.find("hunter"), std::string::npos) << text;
  }
}

TEST(Grammar, UsageErrorMessages) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"ping", "-5"}, "error: unexpected argument '-5' found"},
      {{"ping", "-t", "switch", "-v0000.0000.0000.0013"}, "error: unexpected argument '-0' found"},
      {{"ping", "-6", "x"}, "error: unexpected argument '-6' found"},
      {{"peers", "show", "--ip6=true"},
       "error: unexpected value 'true' for '--ip6' found; no more were expected"},
      {{"ping", "-v=1", "x"}, "error: unexpected value '1' for '-v' found; no more were expected"},
      {{"-a"}, "error: a value is required for '--address <IP>' but none was supplied"},
      {{"-x", "-V"}, "error: unexpected argument '-x' found"},
      {{"ping", "-c", "99999999999", "-h"},
       "error: invalid value '99999999999' for '--count <COUNT>'"},
      {{"help", "help"},
       "Print this message or the help of the given subcommand(s)\n\n"
       "Usage: vevivivuve help [COMMAND]..."},
  };
  for (const auto& [words, message] : cases) {
    EXPECT_EQ(text_of(parse(words)).rfind(message, 0), 0u) << text_of(parse(words));
  }
  const auto values = std::get<Args>(parse({"-p=9", "ping", "-c=2", "-p=-5", "x"}));
  EXPECT_EQ(values.common.port, 9);
  EXPECT_EQ(std::get<PingArgs>(values.command).count, 2u);
  EXPECT_EQ(std::get<PingArgs>(values.command).pattern, "-5");
  const auto c =
      std::get<CexecArgs>(std::get<Args>(parse({"cexec", "--", "Foo", "--help"})).command);
  EXPECT_EQ(c.args, std::vector<std::string>{"--help"});
  // Only the first "--" ends option recognition; a second one is an element.
  const auto twice =
      std::get<CexecArgs>(std::get<Args>(parse({"cexec", "--", "Foo", "--", "--x=1"})).command);
  EXPECT_EQ(twice.args, (std::vector<std::string>{"--", "--x=1"}));
  // "--" right after the function name ends option recognition too: what
  // follows is an element, even a help flag.
  for (const std::string item : {"--x=1", "-h"}) {
    const auto after_name =
        std::get<CexecArgs>(std::get<Args>(parse({"cexec", "Foo", "--", item})).command);
    EXPECT_EQ(after_name.args, std::vector<std::string>{item});
  }
}

// A value after "=" may be empty, and follows the last of a group of short
// flags too.
TEST(Grammar, ValuesAfterEquals) {
  const auto args =
      std::get<Args>(parse({"-a=", "--password=", "ping", "--pattern=", "-vc=3", "x"}));
  EXPECT_EQ(args.common.address, "");
  EXPECT_EQ(args.common.password, "");
  const auto& ping = std::get<PingArgs>(args.command);
  EXPECT_EQ(ping.pattern, "");
  EXPECT_EQ(ping.count, 3u);
  EXPECT_TRUE(ping.verbose);
  EXPECT_EQ(ping.dest, "x");
  const std::pair<std::vector<std::string>, std::string> errors[] = {
      {{"-p=", "peers"}, "error: invalid value '' for '--port <PORT>'"},
      {{"ping", "--count=", "x"}, "error: invalid value '' for '--count <COUNT>'"},
      {{"ping", "--pattern=", "x", "y"}, "error: unexpected argument 'y' found"},
  };
  for (const auto& [words, message] : errors) {
    EXPECT_EQ(text_of(parse(words)).rfind(message, 0), 0u) << text_of(parse(words));
  }
}

// Of help and the version, the one asked for first is answered; a usage
// error names the level where it happened.
TEST(Grammar, FirstRequestAndLevelOfErrors) {
  const std::string help = "Command line tool for querying morlen admin API.\n";
  const std::string version = "vevivivuve 0.1.0\n";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--help", "--version"}, help},
      {{"-hV"}, help},
      {{"--version", "--help"}, version},
      {{"-Vh"}, version},
      // Also before the help subcommand and cexec's own help.
      {{"-V", "help"}, version},
      {{"-h", "help", "bogus"}, help},
      {{"--version", "cexec", "Foo", "-h"}, version},
      {{"-h", "cexec", "Foo", "--help"}, help},
      // -h, even in a group, asks for the short help; --help as a value asks for nothing.
      {{"ping", "-vh", "--help", "d"}, "Usage: vevivivuve ping"},
      {{"-P", "--help", "ping", "-h", "d"}, "Usage: vevivivuve ping"},
      {{"util", "--", "key2ip6", "x"},
       "error: unexpected argument 'key2ip6' found\n\n"
       "Usage: vevivivuve util [OPTIONS] <COMMAND>"},
      {{"ping", "\xFF"},
       "error: invalid UTF-8 was detected in argument 2 of the command line\n\n"
       "Usage: vevivivuve ping"},
      {{"--ip", "peers"}, "error: unexpected argument '--ip' found\n\nUsage: vevivivuve [OPTIONS]"},
      {{"-a", "-p", "1", "peers"},
       "error: unexpected argument '1' found\n\nUsage: vevivivuve [OPTIONS]"},
      {{"ping", "-v=", "x"},
       "error: unexpected value '' for '-v' found; no more were expected\n\n"
       "Usage: vevivivuve ping"},
  };
  for (const auto& [words, start] : cases) {
    EXPECT_EQ(text_of(parse(words)).rfind(start, 0), 0u) << text_of(parse(words));
  }
}

TEST(Grammar, OptionsBelongToTheirLevel) {
  auto args = std::get<Args>(parse({"ping", "fc00::1", "-p", "0a0b", "-c", "3"}));
  const auto& ping = std::get<PingArgs>(args.command);
  EXPECT_EQ(ping.pattern, "0a0b");
  EXPECT_EQ(ping.count, 3u);
  EXPECT_FALSE(args.common.port);

  args =
      std::get<Args>(parse({"-p", "11234", "-a", "::1", "-P", "pw", "-c", "f", "ping", "fc00::1"}));
  EXPECT_EQ(args.common.port, 11234);
  EXPECT_EQ(args.common.address, "::1");
  EXPECT_EQ(args.common.password, "pw");
  EXPECT_EQ(args.common.morlenadmin, "f");
  EXPECT_FALSE(std::get<PingArgs>(args.command).pattern);
}

TEST(Grammar, ChoicesGiveTheirEnumerators) {
  const auto resolve = [](const char* v) {
    return std::get<PingArgs>(std::get<Args>(parse({"ping", "-r", v, "x"})).command).resolve;
  };
  EXPECT_EQ(resolve("0"), ResolveMethod::No);
  EXPECT_EQ(resolve("s"), ResolveMethod::Session);
  EXPECT_EQ(resolve("snode"), ResolveMethod::Snode);
  EXPECT_EQ(resolve("d"), ResolveMethod::Default);
  const std::pair<const char*, PingType> types[] = {
      {"router", PingType::Router}, {"switch", PingType::Switch}, {"getkey", PingType::Getkey},
      {"lladdr", PingType::Lladdr}, {"rpath", PingType::Rpath},   {"snode", PingType::Snode}};
  for (const auto& [name, type] : types) {
    EXPECT_EQ(std::get<PingArgs>(std::get<Args>(parse({"ping", "-t", name, "x"})).command).typ,
              type)
        << name;
  }
  const auto from = [](const char* v) {
    return std::get<RouteGetArgs>(std::get<Args>(parse({"route", "get", "x", "--from", v})).command)
        .from;
  };
  EXPECT_EQ(from("session"), RouteSource::Session);
  EXPECT_EQ(from("snode"), RouteSource::Snode);
  const std::string err = text_of(parse({"route", "get", "x", "--from", "default"}));
  EXPECT_NE(err.find("session, snode"), std::string::npos) << err;
}

TEST(Grammar, CexecTakesHyphenatedArguments) {
  auto args = std::get<Args>(parse({"cexec", "Core_pid", "--page=1", "--help"}));
  const auto c = std::get<CexecArgs>(args.command);
  EXPECT_EQ(c.rpc, "Core_pid");
  EXPECT_EQ(c.args, (std::vector<std::string>{"--page=1", "--help"}));
  const auto bare = std::get<CexecArgs>(std::get<Args>(parse({"cexec"})).command);
  EXPECT_FALSE(bare.rpc);
  EXPECT_TRUE(bare.args.empty());
}

TEST(Grammar, KeyUtilitiesTakeEveryKey) {
  const auto keys =
      std::get<Key2Ip6Args>(std::get<Args>(parse({"util", "key2ip6", "a", "b"})).command);
  EXPECT_EQ(keys.keys, (std::vector<std::string>{"a", "b"}));
  const auto privs =
      std::get<Priv2PubArgs>(std::get<Args>(parse({"util", "priv2pub", "--", "-x"})).command);
  EXPECT_EQ(privs.keys, (std::vector<std::string>{"-x"}));
  const auto route =
      std::get<RouteGetArgs>(std::get<Args>(parse({"route", "get", "--", "-a", "-b"})).command);
  EXPECT_EQ(route.dest, "-a");
  EXPECT_EQ(route.origin, "-b");
  EXPECT_EQ(status_of(parse({"route", "get", "--", "a", "b", "c"})), 2);
}

TEST(Grammar, PeersAndSessionDefaultToShow) {
  EXPECT_FALSE(std::get<PeersArgs>(std::get<Args>(parse({"peers"})).command).show.ip6);
  EXPECT_TRUE(
      std::get<PeersArgs>(std::get<Args>(parse({"peers", "show", "--ip6"})).command).show.ip6);
  EXPECT_FALSE(std::get<SessionArgs>(std::get<Args>(parse({"session"})).command).show.ip6);
}

TEST(Grammar, VersionAndHelpTexts) {
  EXPECT_EQ(text_of(parse({"-V"})), "vevivivuve 0.1.0\n");
  const std::string top = text_of(parse({"--help"}));
  EXPECT_EQ(top.rfind("Command line tool for querying morlen admin API.\n", 0), 0u);
  // ping has no short description: the command list shows its long one.
  EXPECT_NE(top.find("Send a morlen ping to a node"), std::string::npos);
  EXPECT_NE(top.find("Remote IP address (either IPv4 or IPv6)"), std::string::npos);
  EXPECT_EQ(text_of(parse({"ping", "-h"})).rfind("Usage: vevivivuve ping", 0), 0u);
  const std::string ping_long = text_of(parse({"ping", "--help"}));
  EXPECT_NE(ping_long.find("are varients of switch ping."), std::string::npos);
  EXPECT_NE(ping_long.find("Send this type of ping message, default: \"router\""),
            std::string::npos);
  const std::string cexec = text_of(parse({"cexec", "--help"}));
  EXPECT_NE(cexec.find("Core_pid                      # Get the morlen core pid number"),
            std::string::npos);
  // After the function name, -h still gives the short help and --help the long one.
  EXPECT_EQ(text_of(parse({"cexec", "Foo", "--help"})), cexec);
  EXPECT_EQ(text_of(parse({"cexec", "Foo", "-h"})), text_of(parse({"cexec", "-h"})));
  EXPECT_NE(text_of(parse({"cexec", "-h"})), cexec);
  EXPECT_EQ(text_of(parse({})), text_of(parse({"-h"})));
}

}  // namespace
}  // namespace vvv
