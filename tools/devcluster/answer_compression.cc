#include "tools/devcluster/answer_compression.h"

#include <algorithm>
#include <string_view>

#include "tools/devcluster/gzip_body.h"

namespace orx::devcluster {
namespace {

// The library serves a request on one thread, from routing to the written answer.
thread_local bool accepts_gzip = false;

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool AcceptsGzip(std::string_view accept_encoding) {
  for (std::size_t start = 0; start <= accept_encoding.size();) {
    std::size_t end = std::min(accept_encoding.find(',', start), accept_encoding.size());
    std::string_view item = accept_encoding.substr(start, end - start);
    std::size_t semicolon = std::min(item.find(';'), item.size());
    if (Trimmed(item.substr(0, semicolon)) == "gzip") {
      std::string_view weight = Trimmed(item.substr(std::min(semicolon + 1, item.size())));
      return !(weight.starts_with("q=0") && weight.find_first_not_of("0.", 2) == std::string_view::npos);
    }
    start = end + 1;
  }
  return false;
}

void TakeAcceptEncoding(const httplib::Request& req) {
  accepts_gzip = AcceptsGzip(req.get_header_value("Accept-Encoding"));
  // The request object is the library's own, not a constant; the handlers get it read-only.
  const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
}

void SetJsonBody(httplib::Response& res, std::string body, const std::string& content_type) {
  if (body.size() >= kCompressionThreshold && accepts_gzip) {
    res.set_header("Content-Encoding", "gzip");
    body = Gzip(body);
  }
  res.set_content(std::move(body), content_type);
}

}  // namespace orx::devcluster
