/*
 * Implements the levelled logger as a small set of fields that are copied, never shared, apart
 * from the threshold cell. The deriving operations clone the logger and change one field of the
 * copy. The logging operations all pass through Print, which merges stored and call items, has
 * flatten make the body and hands header, body and verdict to the package writer. Fatal then ends
 * the process.
 */
#include "runtime/log/logger.h"

#include <chrono>

#include "platform/path/base_name.h"
#include "platform/text/time.h"
#include "runtime/log/flatten.h"
#include "runtime/log/log.h"
#include "runtime/log/terminal.h"
#include "runtime/log/threshold.h"

namespace orx::log {

namespace {

// The copy points at the same threshold cell, so a number written into the cell reaches both
// loggers, while SetThreshold on one swaps only its own pointer.
std::unique_ptr<logger> clone(const logger& l) {
  auto copy = std::make_unique<logger>();
  copy->threshold = l.threshold;
  copy->level = l.level;
  copy->prefix = l.prefix;
  copy->values = l.values;  // copySlice: appending to one copy never shows in another
  copy->callDepth = l.callDepth;
  copy->showCaller = l.showCaller;
  return copy;
}

}  // namespace

std::unique_ptr<LoggerImpl> logger::Clone() const { return clone(*this); }

std::unique_ptr<LoggerImpl> logger::CloneWithLevel(std::int32_t new_level) const {
  auto copy = clone(*this);
  copy->level = new_level;
  return copy;
}

std::unique_ptr<LoggerImpl> logger::V(std::int32_t new_level) const { return CloneWithLevel(new_level); }

// With a threshold of 2, levels 0 to 2 are enabled and level 3 is not.
bool logger::Enabled() const { return threshold == nullptr || *threshold >= level; }

void logger::Error(std::optional<errors::Error> err, std::string_view msg, KeyValues kv, Location loc) {
  Print(msg, std::move(err), kLogTypeError, std::move(kv), loc);
}

void logger::Fatal(std::optional<errors::Error> err, std::string_view msg, KeyValues kv, Location loc) {
  Print(msg, std::move(err), kLogTypeError, std::move(kv), loc);
  // Reached whether or not the level is enabled: the verdict affects showing the line, not ending
  // the process.
  ExitNow(1);
}

void logger::Info(std::string_view msg, KeyValues kv, Location loc) {
  Print(msg, std::nullopt, kLogTypeInfo, std::move(kv), loc);
}

void logger::Success(std::string_view msg, KeyValues kv, Location loc) {
  Print(msg, std::nullopt, kLogTypeSuccess, std::move(kv), loc);
}

void logger::Warning(std::string_view msg, KeyValues kv, Location loc) {
  Print(msg, std::nullopt, kLogTypeWarn, std::move(kv), loc);
}

void logger::Print(std::string_view msg, std::optional<errors::Error> err, std::string_view log_type, KeyValues kv,
                   Location loc) {
  KeyValues items = values;
  // The 4 leaves room for the msg and error keys with their values.
  items.reserve(values.size() + kv.size() + 4);
  for (auto& item : kv) items.push_back(std::move(item));
  std::string line_msg(GetLogTypeIndicator(log_type));
  line_msg += msg;
  // Added after the caller's items because flatten keeps the last msg, so this message wins over a
  // "msg" key in values or kv.
  items.emplace_back("msg");
  items.emplace_back(std::move(line_msg));
  // Without an error the key is left out altogether, as flatten refuses a null under "error".
  if (err) {
    items.emplace_back("error");
    items.emplace_back(std::move(*err));
  }
  // Built even when the terminal will not show the line: the files may still take it.
  std::string head = Header(callDepth, loc);
  // For a malformed list this call writes the warning itself, so the warning reaches the writer
  // before the line below, whose body is then empty.
  std::string body = getLogString(items);
  (void)PackageWriter().Write(head, body, Enabled(), level, log_type);
}

void logger::SetThreshold(std::shared_ptr<std::int32_t> cell) { threshold = std::move(cell); }

std::unique_ptr<LoggerImpl> logger::WithCallDepth(int depth) const {
  auto copy = clone(*this);
  copy->callDepth = depth;
  return copy;
}

std::unique_ptr<LoggerImpl> logger::WithName(std::string_view name) const {
  auto copy = clone(*this);
  if (!copy->prefix.empty()) copy->prefix += '/';
  copy->prefix += name;
  return copy;
}

std::unique_ptr<LoggerImpl> logger::WithValues(KeyValues kv) const {
  auto copy = clone(*this);
  // Appended after the inherited items, so a repeated key shows the newer value: "a" 1 followed by
  // "a" 2 prints a=2.
  for (auto& item : kv) copy->values.push_back(std::move(item));
  return copy;
}

std::string logger::Header(int depth, const Location& loc) const {
  std::string out = text::FormatRFC3339Local(text::TimePoint::Now()) + " ";
  if (!showCaller) return out;
  std::string_view file = "???";
  std::uint_least32_t line = 1;
  // A missing or empty file name falls back to the placeholders just as a nonzero depth does.
  if (depth == 0 && loc.file_name() != nullptr && *loc.file_name() != '\0') {
    file = path::BaseName(loc.file_name());
    line = loc.line();
  }
  return fmt::format("{}[{}:{}] ", out, file, line);
}

std::string logger::getLogString(const KeyValues& items) const {
  auto line = flatten(prefix, items);
  // On failure the warning goes straight to the writer with no header and level 0. Going through
  // Print would merge the stored values again, and if they are the bad items it would fail again
  // without end.
  if (line) return *std::move(line);
  (void)PackageWriter().Write("", line.error().message(), Enabled(), 0, kLogTypeWarn);
  return "";
}

std::unique_ptr<LoggerImpl> NewLogger() {
  auto l = std::make_unique<logger>();
  // Each call makes its own cell, so loggers made separately do not share a threshold.
  l->threshold = std::make_shared<std::int32_t>(getLogThreshold());
  return l;
}

}  // namespace orx::log
