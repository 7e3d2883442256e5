// The package logger and writer and the operations every part of the plugin logs with.
//
//   orx::log::Info("Ready", {"count", 3});              // "[i] Ready count=3" on stderr
//   orx::log::Error(err, "Failed to get VM");           // "[x] Failed to get VM: <err>"
//   orx::log::Outputf("URL: {}", url);                  // "URL: ..." on stdout
//   orx::log::V(4)->Error(err, "detail");               // shown only with a threshold >= 4
//
// Both are made during static initialisation, so that an invalid ORX_CLI_LOG_LEVEL is reported
// once at start-up even when nothing is logged, and on first use by code that logs from its own
// static initialisers.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/errors/error.h"
#include "runtime/log/logger.h"
#include "runtime/log/logtype.h"
#include "runtime/log/value.h"
#include "runtime/log/writer.h"

namespace orx::log {

// The package logger `l` (level 0, no name) and the package writer every logger writes to.
LoggerImpl& PackageLogger();
Writer& PackageWriter();

void Info(std::string_view msg, KeyValues kv = {}, std::source_location loc = std::source_location::current());
void Error(std::optional<errors::Error> err, std::string_view msg, KeyValues kv = {},
           std::source_location loc = std::source_location::current());
// Writes the error line, then ends the process with status 1.
[[noreturn]] void Fatal(std::optional<errors::Error> err, std::string_view msg, KeyValues kv = {},
                        std::source_location loc = std::source_location::current());

template <class... Args>
void Outputf(Format<Args...> f, Args&&... args) {
  PackageLogger().Print(fmt::format(f.format, std::forward<Args>(args)...), std::nullopt, kLogTypeOutput, {},
                        f.location);
}

// Copies of the package logger taken now: a later SetVerbosity does not reach them.
std::unique_ptr<LoggerImpl> V(std::int32_t level);
std::unique_ptr<LoggerImpl> WithName(std::string_view name);

// A new threshold for the package logger (and the loggers copied from it afterwards), and the
// same value for the writer's file verbosity.
void SetVerbosity(std::int32_t verbosity);

}  // namespace orx::log
