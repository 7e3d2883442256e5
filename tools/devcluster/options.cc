#include "tools/devcluster/options.h"

#include <charconv>
#include <fmt/format.h>

#include "platform/net/url.h"
#include "platform/text/quote.h"
#include "tools/devcluster/duration.h"

namespace orx::devcluster {
namespace {

errors::Result<int> ParsePort(std::string_view flag, std::string_view value) {
  int port = -1;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
  if (ec != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535) {
    return errors::Fail(fmt::format("{}: invalid port {}", flag, text::Quote(value)));
  }
  return port;
}

std::vector<std::string> SplitCommas(std::string_view s) {
  std::vector<std::string> out;
  while (true) {
    auto comma = s.find(',');
    if (!s.substr(0, comma).empty()) out.emplace_back(s.substr(0, comma));
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace

bool IsDnsLabel(std::string_view s) {
  if (s.empty() || s.size() > 63) return false;
  auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  for (char c : s) {
    if (!alnum(c) && c != '-') return false;
  }
  return alnum(s.front()) && alnum(s.back());
}

bool IsDnsSubdomain(std::string_view s) {
  if (s.empty() || s.size() > 253) return false;
  while (true) {
    auto dot = s.find('.');
    if (!IsDnsLabel(s.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    s.remove_prefix(dot + 1);
  }
}

std::string Usage() {
  return "Usage: devcluster --kubeconfig PATH [options]\n"
         "\n"
         "A Kubernetes API server subset with a virtual machine console controller, on 127.0.0.1 over\n"
         "HTTPS, for development and tests. It prints its address on standard output once it accepts\n"
         "connections and runs until SIGINT or SIGTERM.\n"
         "\n"
         "Options:\n"
         "  --kubeconfig PATH           write a kubeconfig for this server here (mode 0600)\n"
         "  --orx-config PATH           write an orx client configuration with this cluster as its\n"
         "                              current kubernetes context here (mode 0600)\n"
         "  --ca-cert PATH              write the CA certificate (PEM) here\n"
         "  --seed PATH                 YAML file of virtual machines (name, namespace, powerState, fault)\n"
         "  --port N                    HTTPS port on 127.0.0.1 (default 0: a free one)\n"
         "  --console-port N            console host port on 127.0.0.1 (default 0: a free one)\n"
         "  --namespace NS              the kubeconfig context's namespace (default \"default\")\n"
         "  --allowed-namespaces A,B    namespaces the token may use (default: --namespace)\n"
         "  --expiry DURATION           lifetime of console tickets (default 5m)\n"
         "  --proxy-addr HOST[:PORT]    proxyAddr of every answer; \"self\" for this server's address\n"
         "  --fault MODE                a fault for every machine (repeatable)\n"
         "  --machine-fault NAME:MODE   a fault for one machine (repeatable)\n"
         "  --stop-after DURATION       stop by itself after this time\n"
         "  --background                return once it accepts connections and go on serving in the\n"
         "                              background (it prints its process id to stop it with)\n"
         "  --request-log PATH          append one line per request: connection, method, target\n"
         "  --latency DURATION          wait this long before each TLS handshake's answer and each\n"
         "                              request's, as a network round trip would (default 0)\n"
         "  --help                      show this text\n"
         "\n"
         "Fault modes:\n" +
         FaultModesHelp();
}

errors::Result<Options> ParseOptions(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i], value;
    bool has_value = false;
    if (auto eq = flag.find('='); flag.starts_with("--") && eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag.resize(eq);
      has_value = true;
    }
    if (flag == "--help" || flag == "-h") {
      o.help = true;
      continue;
    }
    if (flag == "--background" && !has_value) {
      o.background = true;
      continue;
    }
    if (!flag.starts_with("--")) return errors::Fail(fmt::format("unexpected argument {}", text::Quote(flag)));
    if (!has_value) {
      if (i + 1 >= args.size()) return errors::Fail(fmt::format("{} needs a value", flag));
      value = args[++i];
    }
    if (flag == "--kubeconfig") {
      o.kubeconfig_path = value;
    } else if (flag == "--orx-config") {
      o.orx_config_path = value;
    } else if (flag == "--ca-cert") {
      o.ca_cert_path = value;
    } else if (flag == "--seed") {
      o.seed_path = value;
    } else if (flag == "--request-log") {
      o.request_log_path = value;
    } else if (flag == "--port" || flag == "--console-port") {
      auto port = ParsePort(flag, value);
      if (!port) return errors::Fail(port.error());
      (flag == "--port" ? o.port : o.console_port) = *port;
    } else if (flag == "--namespace") {
      if (!IsDnsLabel(value)) return errors::Fail(fmt::format("--namespace: invalid namespace {}", text::Quote(value)));
      o.namespace_name = value;
    } else if (flag == "--allowed-namespaces") {
      for (auto& ns : SplitCommas(value)) {
        if (!IsDnsLabel(ns)) return errors::Fail(fmt::format("--allowed-namespaces: invalid namespace {}", text::Quote(ns)));
        o.allowed_namespaces.push_back(ns);
      }
    } else if (flag == "--latency") {
      auto d = ParseDuration(value);
      if (!d) return errors::Fail(errors::Wrap(flag, d.error()));
      o.latency = *d;
    } else if (flag == "--expiry" || flag == "--stop-after") {
      auto d = ParseDuration(value);
      if (!d) return errors::Fail(errors::Wrap(flag, d.error()));
      if (flag == "--expiry") {
        o.expiry = *d;
      } else {
        o.stop_after = *d;
      }
    } else if (flag == "--proxy-addr") {
      if (value != "self" && !net::IsHostPort(value)) {
        return errors::Fail(fmt::format("--proxy-addr: {} is not a host with an optional port", text::Quote(value)));
      }
      o.proxy_addr = value;
    } else if (flag == "--fault") {
      if (auto st = AddFault(value, o.faults); !st) return errors::Fail(errors::Wrap("--fault", st.error()));
    } else if (flag == "--machine-fault") {
      auto colon = value.find(':');
      if (colon == std::string::npos || colon == 0) return errors::Fail("--machine-fault: want NAME:MODE");
      Faults probe;
      std::string mode = value.substr(colon + 1);
      if (auto st = AddFault(mode, probe); !st) return errors::Fail(errors::Wrap("--machine-fault", st.error()));
      o.machine_faults.emplace_back(value.substr(0, colon), mode);
    } else {
      return errors::Fail(fmt::format("unknown flag {}", flag));
    }
  }
  if (o.help) return o;
  if (o.kubeconfig_path.empty()) return errors::Fail("--kubeconfig is required");
  if (o.allowed_namespaces.empty()) o.allowed_namespaces.push_back(o.namespace_name);
  return o;
}

}  // namespace orx::devcluster
