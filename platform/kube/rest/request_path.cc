/*
 * Assembles API request paths from chained setter calls, leaving cleaning and percent-escaping to
 * the shared path and net helpers. A bad segment does not break the chain: Check remembers the
 * first fault, and Build returns it in place of a path. A repeated setter call replaces the
 * earlier value, except for Param, which appends. Build changes nothing, so it may be called again
 * and reads the same parts.
 */
#include "platform/kube/rest/request_path.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/net/url.h"
#include "platform/path/clean.h"
#include "platform/text/quote.h"

namespace orx::kube::rest {

std::optional<errors::Error> CheckPathSegment(std::string_view what, std::string_view value) {
  if (value.empty()) return errors::Error(fmt::format("{} may not be empty", what));
  if (value == "." || value == "..") return errors::Error(fmt::format("{} may not be {}", what, text::Quote(value)));
  std::vector<errors::Error> faults;
  for (std::string_view bad : {"/", "%"}) {
    if (value.find(bad) != std::string_view::npos)
      faults.emplace_back(fmt::format("{} may not contain {}", what, text::Quote(bad)));
  }
  if (faults.empty()) return std::nullopt;
  return errors::Join(faults);
}

void RequestPath::Check(std::string_view what, std::string_view value, bool allow_empty) {
  // Only the namespace may be empty. Name("") is a fault, while never calling Name leaves the name
  // out of the path, as a request on the whole collection needs.
  if (error_ || (allow_empty && value.empty())) return;
  if (auto fault = CheckPathSegment(what, value)) error_ = std::move(fault);
}

RequestPath& RequestPath::Prefix(std::initializer_list<std::string_view> segments) {
  std::string joined;
  for (auto s : segments) joined += "/" + std::string(s);
  // The extra "/" keeps the input rooted even when no segments are given and `joined` is empty.
  // Segments are cleaned here, not checked, so they may hold slashes of their own.
  prefix_ = path::Clean("/" + joined);
  return *this;
}

RequestPath& RequestPath::Namespace(std::string_view ns) {
  Check("namespace", ns, true);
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
  // A key given twice is kept as two pairs. Keys and values are stored raw and escaped only in
  // Build, so callers must not escape them beforehand.
  params_.emplace_back(key, value);
  return *this;
}

errors::Result<std::string> RequestPath::Build() const {
  if (error_) return errors::Fail(*error_);
  std::string path = prefix_;
  auto append = [&](std::string_view segment) {
    if (path.back() != '/') path += '/';
    path += net::PathEscape(segment);
  };
  if (!namespace_.empty()) {
    // The literal "namespaces" goes in only together with a value; alone it would address the
    // namespaces themselves.
    append("namespaces");
    append(namespace_);
  }
  if (!resource_.empty()) append(resource_);
  if (!name_.empty()) append(name_);
  if (!params_.empty()) path += "?" + net::EncodeQuery(params_);
  return path;
}

}  // namespace orx::kube::rest
