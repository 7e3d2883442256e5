// The timing trace of HTTP requests: one line per request, in the form the standard command-line
// client writes at -v=6, so that people who read that trace to see why a cluster is slow can read
// this one too:
//   GET https://10.0.0.1:6443/api?timeout=32s 200 OK in 12 milliseconds
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace orx::kube::transport {

struct RequestTrace {
  std::string method;
  std::string url;  // as the transport shows it: user information already masked
  int status = 0;   // 0 when no answer came
  // Until the status and headers were in; for a request whose whole answer is awaited, until the
  // answer was complete.
  std::chrono::milliseconds elapsed{0};
};

// The trace line, without a line feed. The values of query parameters other than the API's own
// (watch, resourceVersion, selectors, ...) are masked, since a server address may carry a
// credential there. A request that got no answer shows an empty status, as the standard client's.
std::string FormatRequestTrace(const RequestTrace& trace);

// "200 OK", "404 Not Found"; the number alone for a code without a standard phrase.
std::string StatusWithPhrase(int status);

// The URL with the value of every query parameter outside the API's own set, and any fragment,
// replaced by "xxxxx".
std::string MaskForeignQueryValues(std::string_view url);

}  // namespace orx::kube::transport
