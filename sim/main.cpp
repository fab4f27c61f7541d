// morlen-sim: a simulated morlen router daemon for end-to-end tests and demos.
//
// Serves the admin protocol on a UDP port from a JSON scenario. The first
// line on standard output is "<addr> <port>"; the process then serves until
// SIGINT or SIGTERM (or a request whose fault rule is "exit").
#include <signal.h>
#include <sodium.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "addressing.h"
#include "faults.h"
#include "responder.h"
#include "scenario.h"
#include "server.h"

namespace {

// Written by the signal handler and read by the stop check given to the server loop; this type is
// one a handler may set without tearing.
volatile sig_atomic_t g_stop = 0;

void on_signal(int) { g_stop = 1; }

// Returns the exit status 1, so callers can report and leave in one statement.
int report_failure(const vvv::ErrorReport& error) {
  std::fprintf(stderr, "morlen-sim: %s\n", error.message().c_str());
  for (const auto& cause : error.causes()) std::fprintf(stderr, "  caused by: %s\n", cause.c_str());
  return 1;
}

int print_keys(int count) {
  for (int i = 0; i < count; ++i) {
    auto pair = vvv::sim::generate_key_pair();
    const std::string secret(pair.private_key.begin(), pair.private_key.end());
    std::printf("%s %s %s\n", vvv::sim::hex_encode(secret).c_str(),
                vvv::sim::key_text(pair.public_key).c_str(),
                vvv::sim::ip6_text(vvv::sim::ip6_of(pair.public_key)).c_str());
    sodium_memzero(pair.private_key.data(), pair.private_key.size());
  }
  // Output is buffered, so a failed write may show up only at the flush; it then turns into exit
  // status 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int run_simulator(int argc, char** argv) {
  CLI::App app{"Simulated morlen router daemon speaking the admin protocol over UDP"};
  std::string scenario_path;
  std::string addr = "127.0.0.1";
  std::uint16_t port = 0;
  std::string log_path;
  std::vector<std::string> faults;
  std::vector<std::string> patches;
  std::vector<std::string> page_sizes;
  // The optionals tell an option that was not given from one given as zero or empty:
  // --generate-peers 0 overrides the scenario's count, while leaving it out keeps that count.
  std::optional<std::string> password;
  std::optional<std::int64_t> generate_peers;
  std::optional<std::int64_t> generate_sessions;
  std::optional<std::uint64_t> seed;
  int keys_to_print = 0;

  app.add_option("--scenario", scenario_path, "Scenario JSON file");
  app.add_option("--addr", addr, "Address to bind (an IPv4 or IPv6 literal)")
      ->capture_default_str();
  app.add_option("--port", port, "UDP port to bind; 0 picks a free one")->capture_default_str();
  app.add_option("--log", log_path, "Append one JSON line per received request to FILE");
  app.add_option("--fault", faults, "FUNCTION=MODE fault rule, before the scenario's rules");
  app.footer(std::string("Fault modes (--fault FUNCTION=MODE):\n") + vvv::sim::kFaultModes +
             "Rules with conditions, patches and several modes go in the scenario's \"faults\".");
  app.add_option("--patch", patches, "FUNCTION=JSON merge patch for that function's answers");
  app.add_option("--page-size", page_sizes, "KIND=N page size (functions, peers, handles)");
  app.add_option("--password", password, "Admin password, replacing the scenario's");
  app.add_option("--generate-peers", generate_peers, "Add N synthetic peers")
      ->check(CLI::Range(0, 1000000));
  app.add_option("--generate-sessions", generate_sessions, "Add N synthetic sessions")
      ->check(CLI::Range(0, 1000000));
  app.add_option("--seed", seed, "Seed for synthetic keys and garbage answers");
  app.add_option("--print-keys", keys_to_print,
                 "Print N real key pairs (private hex, key, IPv6) and exit")
      ->check(CLI::Range(1, 100000));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help exits 0; every usage error exits 2, whatever CLI11's own code for it.
    return app.exit(e) == 0 ? 0 : 2;
  }

  // libsodium has to be ready before keys are generated. sodium_init returns 1 when it was already
  // initialised, so only a negative result is a failure.
  if (sodium_init() < 0) return report_failure(vvv::ErrorReport("libsodium failed to initialise"));
  // Comes before the scenario check because printing keys needs no scenario.
  if (keys_to_print > 0) return print_keys(keys_to_print);
  if (scenario_path.empty()) return report_failure(vvv::ErrorReport("--scenario FILE is required"));

  auto scenario = vvv::sim::load_scenario_file(scenario_path);
  if (!scenario) return report_failure(scenario.error());
  // The override is applied before the test for emptiness, so --password "" removes the scenario's
  // password and turns off the password check.
  if (password) scenario->password = *password;
  if (scenario->password && scenario->password->empty()) scenario->password.reset();
  for (const auto& text : page_sizes) {
    const auto eq = text.find('=');
    const std::string kind = text.substr(0, eq);
    std::int64_t size = 0;
    try {
      // Size 0 stands for a missing '=', and for text that is not a number or does not fit; the
      // check below then refuses these along with real values under 1. "peers=50" gives kind
      // "peers" and size 50.
      size = eq == std::string::npos ? 0 : std::stoll(text.substr(eq + 1));
    } catch (const std::exception&) {
      size = 0;
    }
    if (size < 1)
      return report_failure(vvv::ErrorReport("--page-size needs KIND=N with N > 0: " + text));
    if (kind == "functions") {
      scenario->page_size.functions = size;
    } else if (kind == "peers") {
      scenario->page_size.peers = size;
    } else if (kind == "handles") {
      scenario->page_size.handles = size;
    } else {
      return report_failure(
          vvv::ErrorReport("--page-size kind must be functions, peers or handles"));
    }
  }
  // Command-line rules come first, so they win over the scenario's.
  std::vector<vvv::sim::FaultRule> rules;
  for (const auto& text : faults) {
    auto rule = vvv::sim::parse_fault_option(text);
    if (!rule) return report_failure(rule.error());
    rules.push_back(std::move(*rule));
  }
  for (const auto& text : patches) {
    auto rule = vvv::sim::parse_patch_option(text);
    if (!rule) return report_failure(rule.error());
    rules.push_back(std::move(*rule));
  }
  // The responder uses just the first rule that matches, so the order is --fault, then --patch,
  // then the scenario. With both options given for one function, an unconditional fault rule hides
  // the patch.
  rules.insert(rules.end(), scenario->faults.begin(), scenario->faults.end());
  scenario->faults = std::move(rules);
  // The same seed goes to the node generator and to the responder, so one option governs both.
  const std::uint64_t the_seed = seed.value_or(scenario->generate.seed);
  vvv::sim::generate_nodes(*scenario, generate_peers.value_or(scenario->generate.peers),
                           generate_sessions.value_or(scenario->generate.sessions), the_seed);

  std::FILE* log = nullptr;
  if (!log_path.empty()) {
    // Append mode keeps the lines of earlier runs.
    log = std::fopen(log_path.c_str(), "a");
    if (log == nullptr) return report_failure(vvv::ErrorReport("cannot open log file " + log_path));
  }

  // SIGINT and SIGTERM are blocked except while the loop waits for traffic.
  sigset_t blocked;
  sigset_t wait_mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  // A signal that arrives between the check of g_stop and the wait stays pending instead of being
  // missed. The call also stores the previous mask in wait_mask, which becomes the mask for
  // waiting.
  sigprocmask(SIG_BLOCK, &blocked, &wait_mask);
  // Needed when the process was started with these signals already blocked; otherwise the wait
  // would not let them through.
  sigdelset(&wait_mask, SIGINT);
  sigdelset(&wait_mask, SIGTERM);
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  auto server = vvv::sim::UdpServer::open(addr, port);
  if (!server) return report_failure(server.error());
  const std::size_t max_datagram =
      server->ipv6() ? vvv::sim::kMaxDatagramIp6 : vvv::sim::kMaxDatagramIp4;
  // The scenario is moved away here, so nothing below may read it.
  vvv::sim::Responder responder(std::move(*scenario), max_datagram, the_seed);

  // The port is taken from the server, not from the option, since --port 0 lets the system choose
  // one.
  std::printf("%s %u\n", server->address().c_str(), static_cast<unsigned>(server->port()));
  // Standard output to a pipe is fully buffered, so without the flush a parent waiting for this
  // line would not see it while the server runs.
  std::fflush(stdout);

  auto status = server->run(
      responder, log, [] { return g_stop != 0; }, &wait_mask);
  // Closed before the status is looked at, so the log is closed after a failed run too.
  if (log != nullptr) std::fclose(log);
  if (!status) return report_failure(status.error());
  return 0;
}

}  // namespace

// Exceptions that escape the simulator become a message and exit status 1, distinct from the 2
// used for usage errors.
int main(int argc, char** argv) {
  try {
    return run_simulator(argc, argv);
  } catch (const std::exception& e) {
    return report_failure(vvv::ErrorReport(e.what()));
  }
}
