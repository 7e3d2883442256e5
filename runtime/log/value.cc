/*
 * Renders a Value as readable text or as compact JSON. Both forms visit the variant with one
 * lambda per kind and call themselves for the elements of lists and maps. Text always yields a
 * string, while Json gives up at the first NaN or infinity it meets at any depth and returns that
 * error instead of partial output. Maps pass through Sorted in both, so the two forms agree on key
 * order and on which duplicate counts.
 */
#include "runtime/log/value.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/text/json.h"

namespace orx::log {

namespace {

// Joins several lambdas into one visitor, where overload resolution picks the one for the kind
// held. The template arguments are deduced from the braces, which C++20 allows for aggregates
// without a deduction guide.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

std::string DoubleText(double d) {
  // NaN and the infinities are handled first because fmt would spell them nan and inf. Json's
  // error messages use these spellings too.
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "+Inf" : "-Inf";
  return fmt::format("{}", d);  // shortest form that reads back as the same number
}

// Map entries in ascending key order, a later duplicate replacing an earlier one.
std::map<std::string_view, const Value*> Sorted(const Value::Map& map) {
  // Holds views and pointers into `map`, so the result is valid only while that map lives
  // unchanged. For b=1, a=2, b=3 it yields a=2, b=3.
  std::map<std::string_view, const Value*> sorted;
  for (const auto& [key, value] : map) sorted[key] = &value;
  return sorted;
}

// The first number in a JSON value that JSON text cannot hold, if any.
const nlohmann::ordered_json* FindNonFinite(const nlohmann::ordered_json& j) {
  // Integers are always finite, so only floating-point numbers need the test.
  if (j.is_number_float()) {
    return std::isfinite(j.get<double>()) ? nullptr : &j;
  }
  if (j.is_structured()) {
    // Goes depth first through array elements and object values, so the number reported is the
    // first in document order.
    for (const auto& item : j) {
      if (const auto* bad = FindNonFinite(item)) return bad;
    }
  }
  return nullptr;
}

errors::Error Unsupported(double d) { return errors::Error("json: unsupported value: " + DoubleText(d)); }

}  // namespace

std::string Value::Text() const {
  // std::visit needs the same return type from every lambda; those that return literals name
  // std::string because they would otherwise give const char*.
  return std::visit(Overloaded{
                        [](std::monostate) -> std::string { return "null"; },
                        [](const std::string& s) { return s; },
                        [](std::int64_t i) { return fmt::format("{}", i); },
                        [](std::uint64_t u) { return fmt::format("{}", u); },
                        [](double d) { return DoubleText(d); },
                        [](bool b) -> std::string { return b ? "true" : "false"; },
                        [](const errors::Error& e) { return e.message(); },
                        [](const nlohmann::ordered_json& j) { return text::JsonCompact(j); },
                        [](const List& list) {
                          std::string out = "[";
                          for (std::size_t i = 0; i < list.size(); ++i) {
                            if (i > 0) out += ' ';
                            // Elements are not quoted or escaped: a list of 1 and "a b" reads [1 a
                            // b], so this form cannot be parsed back.
                            out += list[i].Text();
                          }
                          return out + "]";
                        },
                        [](const Map& map) {
                          std::string out = "{";
                          bool first = true;
                          // Pairs b=1, a=2 come out as {a:2 b:1}.
                          for (const auto& [key, value] : Sorted(map)) {
                            if (!first) out += ' ';
                            first = false;
                            out += key;
                            out += ':';
                            out += value->Text();
                          }
                          return out + "}";
                        },
                    },
                    v_);
}

errors::Result<std::string> Value::Json() const {
  using R = errors::Result<std::string>;
  return std::visit(Overloaded{
                        [](std::monostate) -> R { return "null"; },
                        [](const std::string& s) -> R { return text::JsonString(s); },
                        [](std::int64_t i) -> R { return fmt::format("{}", i); },
                        [](std::uint64_t u) -> R { return fmt::format("{}", u); },
                        [](double d) -> R {
                          // Checked before formatting, since DoubleText would put a bare NaN or
                          // +Inf into the JSON.
                          if (!std::isfinite(d)) return errors::Fail(Unsupported(d));
                          return DoubleText(d);
                        },
                        [](bool b) -> R { return b ? "true" : "false"; },
                        [](const errors::Error& e) -> R { return text::JsonString(e.message()); },
                        [](const nlohmann::ordered_json& j) -> R {
                          // The search has to come first: nlohmann's own dump writes a non-finite
                          // number as null, which would hide the loss.
                          if (const auto* bad = FindNonFinite(j)) return errors::Fail(Unsupported(bad->get<double>()));
                          return text::JsonCompact(j);
                        },
                        [](const List& list) -> R {
                          std::string out = "[";
                          for (std::size_t i = 0; i < list.size(); ++i) {
                            auto item = list[i].Json();
                            // The element's error is passed up unchanged, so the outermost caller
                            // learns which number was at fault.
                            if (!item) return item;
                            if (i > 0) out += ',';
                            out += *item;
                          }
                          return out + "]";
                        },
                        [](const Map& map) -> R {
                          std::string out = "{";
                          bool first = true;
                          // A value replaced by a later duplicate is not rendered and cannot cause
                          // a failure: a=NaN followed by a=1 gives {"a":1}.
                          for (const auto& [key, value] : Sorted(map)) {
                            auto item = value->Json();
                            if (!item) return item;
                            if (!first) out += ',';
                            first = false;
                            // Unlike in Text, the key is written as a JSON string, so quotes or
                            // control characters in it cannot break the object.
                            out += text::JsonString(key);
                            out += ':';
                            out += *item;
                          }
                          return out + "}";
                        },
                    },
                    v_);
}

}  // namespace orx::log
