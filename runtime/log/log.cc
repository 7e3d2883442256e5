#include "runtime/log/log.h"

#include "runtime/log/terminal.h"

namespace orx::log {

// Made on first use and never destroyed, so that logging works from any static initialiser
// or destructor; the writer comes first because the logger may report through it.
Writer& PackageWriter() {
  static Writer* const logWriter = NewWriter().release();
  return *logWriter;
}

LoggerImpl& PackageLogger() {
  static LoggerImpl* const l = (PackageWriter(), NewLogger().release());
  return *l;
}

namespace {
// Every program that logs links this file, so this makes both at start-up: the threshold
// is read, and a bad ORX_CLI_LOG_LEVEL reported, before main even when nothing is logged.
[[maybe_unused]] const bool kPackageReady = (PackageLogger(), true);
}  // namespace

void Info(std::string_view msg, KeyValues kv, std::source_location loc) {
  PackageLogger().Print(msg, std::nullopt, kLogTypeInfo, std::move(kv), loc);
}

void Error(std::optional<errors::Error> err, std::string_view msg, KeyValues kv, std::source_location loc) {
  PackageLogger().Print(msg, std::move(err), kLogTypeError, std::move(kv), loc);
}

void Fatal(std::optional<errors::Error> err, std::string_view msg, KeyValues kv, std::source_location loc) {
  PackageLogger().Fatal(std::move(err), msg, std::move(kv), loc);
  ExitNow(1);  // a virtual call does not carry [[noreturn]]
}

std::unique_ptr<LoggerImpl> V(std::int32_t level) { return PackageLogger().CloneWithLevel(level); }

std::unique_ptr<LoggerImpl> WithName(std::string_view name) { return PackageLogger().Clone()->WithName(name); }

void SetVerbosity(std::int32_t verbosity) {
  PackageLogger().SetThreshold(std::make_shared<std::int32_t>(verbosity));
  PackageWriter().SetVerbosity(verbosity);
}

}  // namespace orx::log
