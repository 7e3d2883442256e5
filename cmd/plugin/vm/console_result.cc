#include "cmd/plugin/vm/console_result.h"

#include <array>
#include <nlohmann/json.hpp>

#include "api/v1alpha2/group_version.h"
#include "platform/text/json.h"
#include "platform/text/words.h"
#include "platform/yaml/emit.h"
#include "runtime/component/outputwriter_yaml.h"
#include "runtime/log/terminal.h"
#include "runtime/plugin/lint/lint.h"

namespace orx::vm {
namespace {

constexpr std::array<const char*, 3> kFormats = {"url", "json", "yaml"};
// As kubectl's plugin also kubectl's "name", which scripts feed to other kubectl commands.
constexpr std::array<const char*, 4> kKubectlFormats = {"url", "json", "yaml", "name"};

// Refuses an unknown format while the flags are parsed, before anything reaches the cluster.
class OutputFormatValue : public cli::FlagValue {
 public:
  OutputFormatValue(std::string* target, std::vector<std::string> formats)
      : target_(target), formats_(std::move(formats)) {}
  std::string Type() const override { return "string"; }
  std::string String() const override { return *target_; }
  errors::Status Set(const std::string& text) override {
    for (const auto& format : formats_) {
      if (text == format) {
        *target_ = text;
        return {};
      }
    }
    return errors::Fail("must be one of " + text::Join(formats_, ", "));
  }

 private:
  std::string* target_;
  std::vector<std::string> formats_;
};

nlohmann::ordered_json NameAndNamespace(const std::string& name, const std::string& ns) {
  return {{"name", name}, {"namespace", ns}};
}

}  // namespace

void AddOutputFlag(cli::FlagSet& flags, RunContext& ctx) {
  auto flag = std::make_shared<cli::Flag>();
  flag->name = "output";
  flag->shorthand = "o";
  std::vector<std::string> formats(kFormats.begin(), kFormats.end());
  flag->usage = "Print only the result, for scripts: url, json or yaml";
  if (ctx.kubectl_mode) {
    formats.assign(kKubectlFormats.begin(), kKubectlFormats.end());
    flag->usage = "Print only the result, for scripts: url, json, yaml or name (of the console request)";
  }
  flag->value = std::make_shared<OutputFormatValue>(&ctx.output, formats);
  // The lint's findings for this plugin are a fixed list that scripts compare; a later flag stays out.
  flag->annotations[plugin::lint::kNoLintAnnotation] = {"true"};
  flag->complete_value = [formats](const std::string&) { return formats; };
  flags.AddFlag(std::move(flag));
}

std::string FormatConsoleResult(const ConsoleResult& r, const std::string& format) {
  if (format == "url") return r.url + "\n";
  if (format == "name") {
    return "virtualmachinewebconsolerequest." + api::v1alpha2::vmAPIGroup + "/" + r.request_name + "\n";
  }
  nlohmann::ordered_json object = {
      {"url", r.url},
      {"expiry", r.expiry ? nlohmann::ordered_json(text::FormatRFC3339UTC(*r.expiry)) : nlohmann::ordered_json()},
      {"road", r.road},
      {"machine", NameAndNamespace(r.machine_name, r.machine_namespace)},
      {"request",
       r.request_name.empty() ? nlohmann::ordered_json() : NameAndNamespace(r.request_name, r.request_namespace)},
  };
  if (format == "json") return text::JsonIndent(object) + "\n";
  yaml::EmitOptions options;
  options.null_text = "null";
  // A reader must get texts back as texts: the expiry would read as a timestamp, and a name
  // of digits as a number.
  options.must_quote = [](std::string_view s) {
    return component::YamlNeedsQuotes(s) || (!s.empty() && s.front() >= '0' && s.front() <= '9');
  };
  return yaml::Emit(object, options);
}

errors::Status WriteConsoleResult(const RunContext& ctx, const ConsoleResult& result) {
  if (int err = log::WriteTerminal(ctx.process.out.fd, FormatConsoleResult(result, ctx.output))) {
    return errors::Fail(errors::FromErrno("Failed to write to standard output", err));
  }
  return {};
}

}  // namespace orx::vm
