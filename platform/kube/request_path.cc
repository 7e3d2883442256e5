/*
 * Builds the path and query of an API request from parts set through chained calls. Namespace,
 * resource and name are checked as they are set; the first fault is kept in `error_` while the
 * chain goes on, and Build returns it instead of a path. Build joins the parts in a fixed order,
 * whatever the order of the calls: prefix, namespace, resource, name, query.
 */
#include "platform/kube/request_path.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/net/url.h"
#include "platform/text/quote.h"

namespace orx::kube {

namespace {

// Letters, digits, "-_.~" and the path's own "$&+,:;=@" stay; every other byte is "%XX".
std::string EscapeSegment(std::string_view s) {
  static constexpr std::string_view kKeep = "-_.~$&+,:;=@";
  std::string out;
  // The loop variable is unsigned because std::isalnum is undefined for negative values, which
  // bytes above 127 can be as plain char. "a b" becomes "a%20b".
  for (unsigned char c : s) {
    if (std::isalnum(c) || kKeep.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

// Lexical clean of a slash-separated path that starts with "/".
std::string CleanPath(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    auto part = path.substr(start, end - start);
    if (part == "..") {
      // A ".." at the root has nothing to remove and is dropped, so "/../api" gives "/api".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (auto p : parts) out += "/" + std::string(p);
  // The result is never empty; Build depends on this when it looks at the last character of the
  // prefix.
  return out.empty() ? "/" : out;
}

}  // namespace

std::optional<errors::Error> CheckPathSegment(std::string_view what, std::string_view value) {
  if (value.empty()) return errors::Error(fmt::format("{} may not be empty", what));
  if (value == "." || value == "..") return errors::Error(fmt::format("{} may not be {}", what, text::Quote(value)));
  std::vector<errors::Error> faults;
  // Both characters are looked for before returning, so "../%2e" is reported with two faults
  // joined into one error.
  for (std::string_view bad : {"/", "%"}) {
    if (value.find(bad) != std::string_view::npos) faults.emplace_back(fmt::format("{} may not contain {}", what, text::Quote(bad)));
  }
  if (faults.empty()) return std::nullopt;
  return errors::Join(faults);
}

void RequestPath::Check(std::string_view what, std::string_view value, bool allow_empty) {
  // Once a fault is stored, later segments are not checked, so the error names the first bad part
  // in call order.
  if (error_ || (allow_empty && value.empty())) return;
  if (auto fault = CheckPathSegment(what, value)) error_ = std::move(fault);
}

RequestPath& RequestPath::Prefix(std::initializer_list<std::string_view> segments) {
  std::string joined;
  // A segment that brings its own "/" produces a double slash here, which CleanPath removes as an
  // empty part: {"/api/", "v1"} joins to "//api//v1" and ends as "/api/v1".
  for (auto s : segments) joined += "/" + std::string(s);
  prefix_ = CleanPath(joined);
  return *this;
}

RequestPath& RequestPath::Namespace(std::string_view ns) {
  Check("namespace", ns, true);
  // The value is stored even when the check failed; Build returns the error before it would use
  // it.
  namespace_ = std::string(ns);
  return *this;
}

RequestPath& RequestPath::Resource(std::string_view resource) {
  Check("resource", resource, false);
  resource_.resize(resource.size());
  std::transform(resource.begin(), resource.end(), resource_.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return *this;
}

RequestPath& RequestPath::Name(std::string_view name) {
  Check("resource name", name, false);
  name_ = std::string(name);
  return *this;
}

RequestPath& RequestPath::Param(std::string_view key, std::string_view value) {
  params_.emplace_back(key, value);
  return *this;
}

errors::Result<std::string> RequestPath::Build() const {
  if (error_) return errors::Fail(*error_);
  std::string path = prefix_;
  auto append = [&](std::string_view segment) {
    // A prefix of just "/" already ends in the separator; adding another would give
    // "//namespaces".
    if (path.back() != '/') path += '/';
    path += EscapeSegment(segment);
  };
  if (!namespace_.empty()) {
    append("namespaces");
    append(namespace_);
  }
  if (!resource_.empty()) append(resource_);
  if (!name_.empty()) append(name_);
  if (!params_.empty()) path += "?" + net::EncodeQuery(params_);
  return path;
}

}  // namespace orx::kube
