/*
 * Turns a finished HTTP request into one line of text and hides the parts of its URL that could
 * hold a secret. FormatRequestTrace joins the pieces: the URL goes through MaskForeignQueryValues
 * and the status through StatusWithPhrase. Each of the two looks its input up in a constant table,
 * and no state is kept between calls.
 */
#include "platform/kube/transport/request_trace.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

namespace orx::kube::transport {

namespace {

// The query parameters the API server defines; none carries a credential.
constexpr std::array<std::string_view, 12> kApiParameters = {
    "allowWatchBookmarks", "continue", "dryRun",          "fieldManager", "fieldSelector",
    "labelSelector",       "limit",    "resourceVersion", "timeout",      "resourceVersionMatch",
    "timeoutSeconds",      "watch",
};

// Scanned from the top by StatusWithPhrase, so the order of the entries carries no meaning.
constexpr std::pair<int, std::string_view> kPhrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request URI Too Long"},
    {415, "Unsupported Media Type"},
    {422, "Unprocessable Entity"},
    {429, "Too Many Requests"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
};

}  // namespace

std::string StatusWithPhrase(int status) {
  for (const auto& [code, phrase] : kPhrases) {
    if (code == status) return fmt::format("{} {}", code, phrase);
  }
  return std::to_string(status);
}

std::string MaskForeignQueryValues(std::string_view url) {
  auto query = url.find('?');
  if (query == std::string_view::npos) return std::string(url);
  auto fragment = url.find('#', query);
  std::string_view rest = url.substr(query + 1, fragment == std::string_view::npos ? url.npos : fragment - query - 1);
  std::string out(url.substr(0, query + 1));
  bool first = true;
  while (true) {
    auto amp = rest.find('&');
    // Without a further '&', amp is npos and substr takes all that is left, so the last pair needs
    // no code of its own.
    std::string_view pair = rest.substr(0, amp);
    if (!first) out += '&';
    first = false;
    auto eq = pair.find('=');
    std::string_view name = pair.substr(0, eq);
    // The name is compared as written, with case and percent-escapes untouched, so "Watch=1"
    // counts as foreign and is masked.
    bool ours = std::find(kApiParameters.begin(), kApiParameters.end(), name) != kApiParameters.end();
    if (ours) {
      out += pair;
    } else if (eq == std::string_view::npos) {
      // A bare word may itself be the secret, so it is masked whole. An empty pair adds nothing,
      // which leaves "/p?" as it was.
      out += pair.empty() ? "" : "xxxxx";
    } else {
      // The split was at the first '=', so "sig=a=b" becomes "sig=xxxxx" with no tail left over.
      out += name;
      out += "=xxxxx";
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  if (fragment != std::string_view::npos) out += "#xxxxx";
  return out;
}

std::string FormatRequestTrace(const RequestTrace& trace) {
  // For status 0 the spaces on both sides of the empty text remain, so the line has two spaces
  // before "in".
  return fmt::format("{} {} {} in {} milliseconds", trace.method, MaskForeignQueryValues(trace.url),
                     trace.status == 0 ? std::string() : StatusWithPhrase(trace.status), trace.elapsed.count());
}

}  // namespace orx::kube::transport
