// The levelled logger. A call names a log type, a message, optionally an error and key/value
// items; the logger turns them into one line and hands it to the package writer together with
// its verdict, so that files can keep lines the terminal does not show.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/errors/error.h"
#include "runtime/log/logtype.h"
#include "runtime/log/value.h"

namespace orx::log {

// A format string that also remembers where the call was written, for headers that name the
// caller.
template <class... Args>
struct FormatWithLocation {
  template <class S>
  requires std::convertible_to<const S&, std::string_view>
  consteval FormatWithLocation(const S& s, std::source_location loc = std::source_location::current())
      : format(s), location(loc) {}

  fmt::format_string<Args...> format;
  std::source_location location;
};

template <class... Args>
using Format = FormatWithLocation<std::type_identity_t<Args>...>;

class LoggerImpl {
 public:
  using Location = std::source_location;

  virtual ~LoggerImpl() = default;

  virtual std::unique_ptr<LoggerImpl> Clone() const = 0;
  virtual std::unique_ptr<LoggerImpl> CloneWithLevel(std::int32_t level) const = 0;
  // True when the threshold cell is absent or holds a value of at least this logger's level.
  virtual bool Enabled() const = 0;
  virtual void Error(std::optional<errors::Error> err, std::string_view msg, KeyValues kv = {},
                     Location loc = Location::current()) = 0;
  // As Error, then the process ends with status 1.
  [[noreturn]] virtual void Fatal(std::optional<errors::Error> err, std::string_view msg, KeyValues kv = {},
                                  Location loc = Location::current()) = 0;
  virtual void Info(std::string_view msg, KeyValues kv = {}, Location loc = Location::current()) = 0;
  virtual void Print(std::string_view msg, std::optional<errors::Error> err, std::string_view log_type,
                     KeyValues kv = {}, Location loc = Location::current()) = 0;
  virtual void SetThreshold(std::shared_ptr<std::int32_t> threshold) = 0;
  virtual void Success(std::string_view msg, KeyValues kv = {}, Location loc = Location::current()) = 0;
  // Same as CloneWithLevel.
  virtual std::unique_ptr<LoggerImpl> V(std::int32_t level) const = 0;
  virtual void Warning(std::string_view msg, KeyValues kv = {}, Location loc = Location::current()) = 0;
  virtual std::unique_ptr<LoggerImpl> WithCallDepth(int depth) const = 0;
  // Names join with "/": WithName("a") then WithName("b") gives "[a/b] " in front of lines.
  virtual std::unique_ptr<LoggerImpl> WithName(std::string_view name) const = 0;
  virtual std::unique_ptr<LoggerImpl> WithValues(KeyValues kv) const = 0;

  // The formatting operations take fmt format strings; "%q" is written as {} with
  // orx::text::Quote of the argument. They attach no key/values.
  template <class... Args>
  void Errorf(Format<Args...> f, Args&&... args) {
    PrintFormatted(kLogTypeError, f, std::forward<Args>(args)...);
  }
  template <class... Args>
  void Infof(Format<Args...> f, Args&&... args) {
    PrintFormatted(kLogTypeInfo, f, std::forward<Args>(args)...);
  }
  template <class... Args>
  void Outputf(Format<Args...> f, Args&&... args) {
    PrintFormatted(kLogTypeOutput, f, std::forward<Args>(args)...);
  }
  template <class... Args>
  void Successf(Format<Args...> f, Args&&... args) {
    PrintFormatted(kLogTypeSuccess, f, std::forward<Args>(args)...);
  }
  template <class... Args>
  void Warningf(Format<Args...> f, Args&&... args) {
    PrintFormatted(kLogTypeWarn, f, std::forward<Args>(args)...);
  }

 private:
  template <class... Args>
  void PrintFormatted(std::string_view log_type, const Format<Args...>& f, Args&&... args) {
    Print(fmt::format(f.format, std::forward<Args>(args)...), std::nullopt, log_type, {}, f.location);
  }
};

// The one implementation of LoggerImpl, open so that a caller can set fields no operation sets
// (showCaller).
struct logger final : LoggerImpl {
  std::shared_ptr<std::int32_t> threshold;  // shared by the copies; absent enables every level
  std::int32_t level = 0;
  std::string prefix;
  KeyValues values;  // put in front of every call's own items; each copy owns its list
  int callDepth = 0;
  bool showCaller = false;

  std::unique_ptr<LoggerImpl> Clone() const override;
  std::unique_ptr<LoggerImpl> CloneWithLevel(std::int32_t level) const override;
  bool Enabled() const override;
  void Error(std::optional<errors::Error> err, std::string_view msg, KeyValues kv = {},
             Location loc = Location::current()) override;
  [[noreturn]] void Fatal(std::optional<errors::Error> err, std::string_view msg, KeyValues kv = {},
                          Location loc = Location::current()) override;
  void Info(std::string_view msg, KeyValues kv = {}, Location loc = Location::current()) override;
  void Print(std::string_view msg, std::optional<errors::Error> err, std::string_view log_type, KeyValues kv = {},
             Location loc = Location::current()) override;
  void SetThreshold(std::shared_ptr<std::int32_t> threshold) override;
  void Success(std::string_view msg, KeyValues kv = {}, Location loc = Location::current()) override;
  std::unique_ptr<LoggerImpl> V(std::int32_t level) const override;
  void Warning(std::string_view msg, KeyValues kv = {}, Location loc = Location::current()) override;
  std::unique_ptr<LoggerImpl> WithCallDepth(int depth) const override;
  std::unique_ptr<LoggerImpl> WithName(std::string_view name) const override;
  std::unique_ptr<LoggerImpl> WithValues(KeyValues kv) const override;

  // "<RFC 3339 local time> ", and "[file.cc:123] " after it when showCaller is set. The call
  // site is known only for the logging call itself: with a call depth above 0 the caller is
  // "???" and line 1.
  std::string Header(int depth, const Location& loc) const;
  // The line body; a malformed item list goes to the writer as a warning of its own and gives
  // an empty body.
  std::string getLogString(const KeyValues& items) const;
};

// A logger at level 0 with no name or values and a new threshold cell from ORX_CLI_LOG_LEVEL.
std::unique_ptr<LoggerImpl> NewLogger();

}  // namespace orx::log
