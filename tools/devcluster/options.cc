/*
 * Turns the command line into Options and writes the usage text, both from the one table kOptions.
 * ParseOptions builds a framework command with a flag for each entry. Flags with a value only
 * record their text; once the whole line is read, the command's run applies the records in order
 * and stops at the first bad one. Switches skip this and are set in Options directly. A new option
 * needs a table entry and a place in Options for its value.
 */
#include "tools/devcluster/options.h"

#include <fmt/format.h>

#include <charconv>
#include <sstream>

#include "platform/cli/command.h"
#include "platform/net/dns_name.h"
#include "platform/net/url.h"
#include "platform/text/quote.h"
#include "platform/text/words.h"
#include "tools/devcluster/duration.h"

namespace orx::devcluster {
namespace {

// One option of the command line. The command framework reads the words; the values are then
// applied in the order given, so that a repeated option adds up and each value's error names
// its option in the wording below.
struct Option {
  // Without the dashes, which OptionsHelp adds.
  std::string_view name;
  std::string_view value_name;  // in the usage text; empty for a switch
  std::string_view help;        // "\n" starts a continuation line in the usage text
  // Null for a switch; each entry sets either this or `on`. Being a plain function pointer, it
  // takes lambdas without captures, so the entries name their own option for error messages.
  errors::Status (*apply)(std::string_view value, Options& o) = nullptr;
  // NewCommand tells a switch from an option with a value by this pointer.
  bool Options::*on = nullptr;  // a switch: a boolean flag
  std::string_view shorthand = "";
};

errors::Result<int> ParsePort(std::string_view flag, std::string_view value) {
  int port = -1;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
  // Each part catches a different input: an empty or far too large value sets `ec`, `80x` stops
  // before its end, and `-1` or `70000` parses but is out of range. 0 passes and asks for a free
  // port.
  if (ec != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535) {
    return errors::Fail(fmt::format("{}: invalid port {}", flag, text::Quote(value)));
  }
  return port;
}

errors::Result<std::chrono::milliseconds> ParseFlagDuration(std::string_view flag, std::string_view value) {
  auto d = ParseDuration(value);
  if (!d) return errors::Fail(errors::Wrap(flag, d.error()));
  return *d;
}

// Shared by two options, so the caller passes the name to show in the error.
errors::Result<std::string> ParseNamespace(std::string_view flag, std::string_view value) {
  if (!net::IsDns1123Label(value))
    return errors::Fail(fmt::format("{}: invalid namespace {}", flag, text::Quote(value)));
  return std::string(value);
}

// "A,B": empty names between commas are skipped.
errors::Status AddNamespaces(std::string_view list, std::vector<std::string>& out) {
  // For `a,,b` the rounds see `a`, then an empty name that is skipped, then `b`, where no comma is
  // left and the loop ends.
  while (true) {
    auto comma = list.find(',');
    if (std::string_view ns = list.substr(0, comma); !ns.empty()) {
      auto valid = ParseNamespace("--allowed-namespaces", ns);
      if (!valid) return errors::Fail(valid.error());
      out.push_back(std::move(*valid));
    }
    // This must come before the removal below: npos + 1 wraps to 0, which would remove nothing and
    // loop forever.
    if (comma == std::string_view::npos) return {};
    list.remove_prefix(comma + 1);
  }
}

errors::Result<std::string> ParseProxyAddr(std::string_view value) {
  if (value != "self" && !net::IsHostPort(value)) {
    return errors::Fail(fmt::format("--proxy-addr: {} is not a host with an optional port", text::Quote(value)));
  }
  return std::string(value);
}

// "NAME:MODE"; the machine is looked up once the seed is loaded.
errors::Result<std::pair<std::string, std::string>> ParseMachineFault(std::string_view value) {
  // The first colon splits, so a mode may hold colons itself: `vm1:delay:2s` gives the machine
  // `vm1` and the mode `delay:2s`. A colon at the start means an empty name and is refused.
  auto colon = value.find(':');
  if (colon == std::string_view::npos || colon == 0) return errors::Fail("--machine-fault: want NAME:MODE");
  std::string_view mode = value.substr(colon + 1);
  // The mode is tried on a throwaway value, so a bad one fails while the command line is read; the
  // text is what gets kept, for use when the machine is known.
  Faults probe;
  if (auto st = AddFault(mode, probe); !st) return errors::Fail(errors::Wrap("--machine-fault", st.error()));
  return std::pair{std::string(value.substr(0, colon)), std::string(mode)};
}

// Leaves the target untouched when parsing failed. The two types may differ: --stop-after puts
// plain milliseconds into an optional. A repeated option overwrites, so the last value counts.
template <class T, class U>
errors::Status Store(errors::Result<T> parsed, U& target) {
  if (!parsed) return errors::Fail(parsed.error());
  target = std::move(*parsed);
  return {};
}

// Cannot fail; it returns a status only to fit the signature of `apply`.
errors::Status Keep(std::string value, std::string& target) {
  target = std::move(value);
  return {};
}

// In the order of the usage text.
constexpr Option kOptions[] = {
    {"kubeconfig", "PATH", "write a kubeconfig for this server here (mode 0600)",
     [](std::string_view v, Options& o) { return Keep(std::string(v), o.kubeconfig_path); }},
    {"orx-config", "PATH",
     "write an orx client configuration with this cluster as its\ncurrent kubernetes context here (mode 0600)",
     [](std::string_view v, Options& o) { return Keep(std::string(v), o.orx_config_path); }},
    {"ca-cert", "PATH", "write the CA certificate (PEM) here",
     [](std::string_view v, Options& o) { return Keep(std::string(v), o.ca_cert_path); }},
    {"seed", "PATH", "YAML file of virtual machines (name, namespace, powerState, fault)",
     [](std::string_view v, Options& o) { return Keep(std::string(v), o.seed_path); }},
    {"port", "N", "HTTPS port on 127.0.0.1 (default 0: a free one)",
     [](std::string_view v, Options& o) { return Store(ParsePort("--port", v), o.port); }},
    {"console-port", "N", "console host port on 127.0.0.1 (default 0: a free one)",
     [](std::string_view v, Options& o) { return Store(ParsePort("--console-port", v), o.console_port); }},
    {"namespace", "NS", "the kubeconfig context's namespace (default \"default\")",
     [](std::string_view v, Options& o) { return Store(ParseNamespace("--namespace", v), o.namespace_name); }},
    {"allowed-namespaces", "A,B", "namespaces the token may use (default: --namespace)",
     [](std::string_view v, Options& o) { return AddNamespaces(v, o.allowed_namespaces); }},
    {"expiry", "DURATION", "lifetime of console tickets (default 5m)",
     [](std::string_view v, Options& o) { return Store(ParseFlagDuration("--expiry", v), o.expiry); }},
    {"proxy-addr", "HOST[:PORT]", "proxyAddr of every answer; \"self\" for this server's address",
     [](std::string_view v, Options& o) { return Store(ParseProxyAddr(v), o.proxy_addr); }},
    {"fault", "MODE", "a fault for every machine (repeatable)",
     [](std::string_view v, Options& o) -> errors::Status {
       if (auto st = AddFault(v, o.faults); !st) return errors::Fail(errors::Wrap("--fault", st.error()));
       return {};
     }},
    {"machine-fault", "NAME:MODE", "a fault for one machine (repeatable)",
     [](std::string_view v, Options& o) -> errors::Status {
       auto parsed = ParseMachineFault(v);
       if (!parsed) return errors::Fail(parsed.error());
       o.machine_faults.push_back(std::move(*parsed));
       return {};
     }},
    {"stop-after", "DURATION", "stop by itself after this time",
     [](std::string_view v, Options& o) { return Store(ParseFlagDuration("--stop-after", v), o.stop_after); }},
    {"background", "",
     "return once it accepts connections and go on serving in the\n"
     "background (it prints its process id to stop it with)",
     nullptr, &Options::background},
    {"request-log", "PATH", "append one line per request: connection, method, target",
     [](std::string_view v, Options& o) { return Keep(std::string(v), o.request_log_path); }},
    {"connection-log", "PATH", "append one line per accepted TLS connection: its client port",
     [](std::string_view v, Options& o) { return Keep(std::string(v), o.connection_log_path); }},
    {"latency", "DURATION",
     "wait this long before each TLS handshake's answer and each\nrequest's, as a network round trip would (default 0)",
     [](std::string_view v, Options& o) { return Store(ParseFlagDuration("--latency", v), o.latency); }},
    {"cluster-wide-list", "",
     "the token may also list machines across all namespaces, as a\ncluster role allows; else that list is refused",
     nullptr, &Options::cluster_wide_list},
    {"help", "", "show this text", nullptr, &Options::help, "h"},
};

// Each value of an option as given, applied once the whole line has been read.
struct GivenValue {
  // Points into kOptions, which lives as long as the program.
  const Option* option;
  std::string value;
};

// A flag value that checks nothing and only notes what was given. All of them append to one shared
// list, which keeps the order across different options and not just within one.
class RecordedValue : public cli::FlagValue {
 public:
  RecordedValue(const Option& option, std::vector<GivenValue>& given) : option_(option), given_(given) {}
  std::string Type() const override { return "string"; }
  std::string String() const override { return ""; }
  errors::Status Set(const std::string& text) override {
    given_.push_back({&option_, text});
    return {};
  }

 private:
  const Option& option_;
  std::vector<GivenValue>& given_;
};

std::string OptionsHelp() {
  // Width of the option column. The longest head, `--machine-fault NAME:MODE`, has 25 characters
  // and so still fits.
  constexpr int kColumn = 26;
  std::string out;
  for (const auto& option : kOptions) {
    std::string head = fmt::format("--{}{}{}", option.name, option.value_name.empty() ? "" : " ", option.value_name);
    std::string_view help = option.help;
    // Each round writes one line of the help: the first beside the option, the rest beside blanks
    // of the same width. Without a newline, substr takes all that is left and the loop ends.
    for (bool first = true;; first = false) {
      auto newline = help.find('\n');
      out += fmt::format("  {}  {}\n", text::PadRight(first ? head : "", kColumn), help.substr(0, newline));
      if (newline == std::string_view::npos) break;
      help.remove_prefix(newline + 1);
    }
  }
  return out;
}

// Only the first stray argument is named in the error.
errors::Status NoPositionalArgs(cli::Command&, const cli::Args& args) {
  if (args.empty()) return {};
  return errors::Fail(fmt::format("unexpected argument {}", text::Quote(args.front())));
}

// The command whose run applies the recorded values to `o`. The framework answers --help itself,
// without running it.
cli::CommandPtr NewCommand(Options& o, std::vector<GivenValue>& given) {
  auto cmd = cli::Command::New("devcluster");
  cmd->SetUsageTemplate(Usage());
  // The error comes back through Execute, and main prints it with its own hint.
  cmd->silence_errors = true;
  cmd->silence_usage = true;
  cmd->args = NoPositionalArgs;
  for (const auto& option : kOptions) {
    if (option.on != nullptr) {
      // The framework writes straight into `o` while it reads the line, so `help` is set even
      // though run is then skipped.
      cmd->Flags().BoolVar(&(o.*option.on), std::string(option.name), std::string(option.shorthand), false,
                           std::string(option.help));
      continue;
    }
    auto flag = std::make_shared<cli::Flag>();
    flag->name = option.name;
    flag->usage = option.help;
    flag->value = std::make_shared<RecordedValue>(option, given);
    cmd->Flags().AddFlag(std::move(flag));
  }
  cmd->run = [&o, &given](cli::Command&, const cli::Args&) -> errors::Status {
    // Applied in the order given: `--namespace a --namespace b` leaves `b`, while namespaces from
    // a repeated --allowed-namespaces add up.
    for (const auto& [option, value] : given) {
      if (auto st = option->apply(value, o); !st) return st;
    }
    // Checked after the values, so a bad value is reported before a missing --kubeconfig.
    if (o.kubeconfig_path.empty()) return errors::Fail("--kubeconfig is required");
    // Has to wait until all values are applied, because --namespace may come anywhere on the line.
    // With `--namespace dev` alone the list becomes just `dev`; a list that was given is left as
    // it is, even without that namespace.
    if (o.allowed_namespaces.empty()) o.allowed_namespaces.push_back(o.namespace_name);
    return {};
  };
  return cmd;
}

}  // namespace

// The option list is generated, so a new table entry shows up here without further work.
std::string Usage() {
  return "Usage: devcluster --kubeconfig PATH [options]\n"
         "\n"
         "A Kubernetes API server subset with a virtual machine console controller, on 127.0.0.1 over\n"
         "HTTPS, for development and tests. It prints its address on standard output once it accepts\n"
         "connections and runs until SIGINT or SIGTERM.\n"
         "\n"
         "Options:\n" +
         OptionsHelp() +
         "\n"
         "Fault modes:\n" +
         FaultModesHelp();
}

errors::Result<Options> ParseOptions(const std::vector<std::string>& args) {
  // The command keeps references to `o` and `given`, so both are declared before it and outlive
  // it.
  Options o;
  std::vector<GivenValue> given;
  auto cmd = NewCommand(o, given);
  // The help text is the caller's to print, as Usage().
  std::ostringstream discarded;
  cmd->SetOut(&discarded);
  cmd->SetErr(&discarded);
  // Also succeeds for --help, with no value applied and kubeconfig_path possibly empty, so callers
  // must look at `help` before they use the rest.
  if (auto st = cmd->Execute(args); !st) return errors::Fail(st.error());
  return o;
}

}  // namespace orx::devcluster
