#include "cmd/plugin/vm/timeout_flag.h"

#include "platform/text/duration.h"
#include "runtime/plugin/lint/lint.h"

namespace orx::vm {
namespace {

constexpr std::chrono::hours kLongestWait{24 * 365};

class WaitDurationValue : public cli::FlagValue {
 public:
  explicit WaitDurationValue(std::chrono::milliseconds* target) : target_(target) {}
  std::string Type() const override { return "duration"; }
  std::string String() const override { return text::FormatDuration(*target_); }
  errors::Status Set(const std::string& text) override {
    auto parsed = text::ParseDuration(text);
    if (!parsed) return errors::Fail("not a duration such as 90s, 2m or 1m30s");
    if (parsed->count() <= 0) return errors::Fail("the wait must be longer than 0s");
    // A deadline that far off would overflow the clock; nobody waits a year at a prompt.
    if (*parsed > kLongestWait) return errors::Fail("the wait may be at most " + text::FormatDuration(kLongestWait));
    // A wait below a millisecond still is one.
    *target_ = std::chrono::ceil<std::chrono::milliseconds>(*parsed);
    return {};
  }

 private:
  std::chrono::milliseconds* target_;
};

}  // namespace

void AddTimeoutFlag(cli::FlagSet& flags, RunContext& ctx) {
  auto flag = std::make_shared<cli::Flag>();
  flag->name = "timeout";
  flag->usage = "How long to wait for the cluster to hand out the console URL";
  flag->value = std::make_shared<WaitDurationValue>(&ctx.limits.watch);
  flag->default_value = flag->value->String();
  // The lint's findings for this plugin are a fixed list that scripts compare; a later flag stays out.
  flag->annotations[plugin::lint::kNoLintAnnotation] = {"true"};
  flags.AddFlag(std::move(flag));
}

}  // namespace orx::vm
