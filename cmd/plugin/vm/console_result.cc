#include "cmd/plugin/vm/console_result.h"

#include <array>
#include <nlohmann/json.hpp>

#include "platform/text/json.h"
#include "platform/yaml/emit.h"
#include "runtime/component/outputwriter_yaml.h"
#include "runtime/log/terminal.h"
#include "runtime/plugin/lint/lint.h"

namespace orx::vm {
namespace {

constexpr std::array<const char*, 3> kFormats = {"url", "json", "yaml"};

// Refuses an unknown format while the flags are parsed, before anything reaches the cluster.
class OutputFormatValue : public cli::FlagValue {
 public:
  explicit OutputFormatValue(std::string* target) : target_(target) {}
  std::string Type() const override { return "string"; }
  std::string String() const override { return *target_; }
  errors::Status Set(const std::string& text) override {
    for (const char* format : kFormats) {
      if (text == format) {
        *target_ = text;
        return {};
      }
    }
    return errors::Fail("must be one of url, json, yaml");
  }

 private:
  std::string* target_;
};

nlohmann::ordered_json NameAndNamespace(const std::string& name, const std::string& ns) {
  return {{"name", name}, {"namespace", ns}};
}

}  // namespace

void AddOutputFlag(cli::FlagSet& flags, RunContext& ctx) {
  auto flag = std::make_shared<cli::Flag>();
  flag->name = "output";
  flag->shorthand = "o";
  flag->usage = "Print only the result, for scripts: url, json or yaml";
  flag->value = std::make_shared<OutputFormatValue>(&ctx.output);
  // The lint's findings for this plugin are a fixed list that scripts compare; a later flag stays out.
  flag->annotations[plugin::lint::kNoLintAnnotation] = {"true"};
  flag->complete_value = [](const std::string&) { return std::vector<std::string>(kFormats.begin(), kFormats.end()); };
  flags.AddFlag(std::move(flag));
}

std::string FormatConsoleResult(const ConsoleResult& r, const std::string& format) {
  if (format == "url") return r.url + "\n";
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
