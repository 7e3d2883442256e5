// The values a log call attaches as key/value items. Any value can be a key or a value; the
// line builder checks the kinds (keys must be text, "msg" text, "error" an error) and reports
// what does not fit instead of failing the call.
#pragma once

#include <concepts>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/errors/error.h"

namespace orx::log {

class Value {
 public:
  using List = std::vector<Value>;
  // Key/value pairs; in JSON the keys come out in ascending byte order and a later duplicate
  // key wins, as for any map.
  using Map = std::vector<std::pair<std::string, Value>>;

  Value() = default;  // null
  Value(std::nullptr_t) {}
  Value(const char* s) : v_(std::string(s == nullptr ? "" : s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(bool b) : v_(b) {}
  Value(char c) : v_(std::string(1, c)) {}  // a character is text, never a number or a boolean
  template <std::signed_integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) Value(T i) : v_(static_cast<std::int64_t>(i)) {}
  template <std::unsigned_integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) Value(T u) : v_(static_cast<std::uint64_t>(u)) {}
  template <std::floating_point T>
  Value(T d) : v_(static_cast<double>(d)) {}
  Value(errors::Error e) : v_(std::move(e)) {}
  Value(nlohmann::ordered_json j) : v_(std::move(j)) {}
  Value(const nlohmann::json& j) : v_(nlohmann::ordered_json(j)) {}
  Value(List list) : v_(std::move(list)) {}
  Value(Map map) : v_(std::move(map)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
  // Non-null only for the kind asked for.
  const std::string* AsText() const { return std::get_if<std::string>(&v_); }
  const errors::Error* AsError() const { return std::get_if<errors::Error>(&v_); }

  // The default text form ("%v"): text as it is, numbers in decimal (NaN, +Inf, -Inf), true and
  // false, null, an error's message, a JSON value in compact JSON, a list as [a b], a map as
  // {k:v k2:v2} in key order.
  std::string Text() const;
  // Compact JSON; an error is its message as a JSON string. Fails for NaN and infinities, which
  // JSON cannot hold.
  errors::Result<std::string> Json() const;

 private:
  std::variant<std::monostate, std::string, std::int64_t, std::uint64_t, double, bool, errors::Error,
               nlohmann::ordered_json, List, Map>
      v_;
};

using KeyValues = std::vector<Value>;

}  // namespace orx::log
