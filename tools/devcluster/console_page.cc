/*
 * Turns a console link's query into an HTML page and an HTTP status. The ticket is redeemed first,
 * and each outcome other than a grant becomes a refusal page with its own text; a grant supplies
 * the names shown on the console page. Document wraps both kinds of page in the same frame.
 */
#include "tools/devcluster/console_page.h"

#include <fmt/format.h>

namespace orx::devcluster {
namespace {

// Escapes the title but inserts the body as it is, so callers must escape whatever they put into
// the body. Doubled braces in the style come out as single ones.
std::string Document(std::string_view title, std::string_view body) {
  return fmt::format(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>{}</title>\n"
      "<style>body{{font-family:sans-serif;margin:3em;max-width:40em}}dt{{font-weight:bold}}</style>\n"
      "</head>\n<body>\n{}</body>\n</html>\n",
      HtmlEscape(title), body);
}

Page Refusal(int status, std::string_view title, std::string_view reason) {
  return {status, Document(title, fmt::format("<h1>{}</h1>\n<p>{}</p>\n", HtmlEscape(title), HtmlEscape(reason)))};
}

}  // namespace

// Works on one input character at a time, so the ampersands it adds are not escaped again: "a<b&c"
// becomes "a&lt;b&amp;c".
std::string HtmlEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

Page RenderConsolePage(TicketBook& tickets, const ConsolePageQuery& q, std::chrono::system_clock::time_point now) {
  if (q.ticket.empty()) return Refusal(400, "No console ticket", "The link has no ticket. Ask for a new console URL.");
  TicketGrant grant;
  // A grant uses the ticket up, so reloading the page leads to the "already used" refusal. The
  // grant is read only after kGranted.
  switch (tickets.Redeem(q.ticket, q.namespace_name, q.uuid, now, &grant)) {
    case TicketBook::Outcome::kUnknown:
      return Refusal(404, "Unknown console ticket", "This console link is not valid. Ask for a new console URL.");
    case TicketBook::Outcome::kUsed:
      return Refusal(
          403, "Console ticket already used",
          "This console link has already been used; each link opens the console once. Ask for a new console URL.");
    case TicketBook::Outcome::kExpired:
      return Refusal(410, "Console ticket expired", "This console link has expired. Ask for a new console URL.");
    case TicketBook::Outcome::kMismatch:
      return Refusal(403, "Console ticket does not match",
                     "The namespace or request id in this link does not belong to its ticket.");
    case TicketBook::Outcome::kGranted:
      break;
  }
  // Left unescaped here because Document escapes it for the title element and the heading below
  // does so itself.
  std::string title = fmt::format("Console of {}", grant.machine);
  // Without a port the host stands alone, with no trailing colon.
  std::string host = q.port.empty() ? q.host : fmt::format("{}:{}", q.host, q.port);
  // Machine, namespace and request come from the grant, not from the link. Host and port are the
  // link's own text, hence the escaping; via is only compared.
  std::string body = fmt::format(
      "<h1>{}</h1>\n<dl>\n<dt>Virtual machine</dt><dd id=\"machine\">{}</dd>\n"
      "<dt>Namespace</dt><dd id=\"namespace\">{}</dd>\n<dt>Request</dt><dd id=\"request\">{}</dd>\n"
      "<dt>Console host</dt><dd id=\"host\">{}{}</dd>\n</dl>\n"
      "<p>The console session is open. This link cannot be used again.</p>\n",
      HtmlEscape(title), HtmlEscape(grant.machine), HtmlEscape(grant.namespace_name), HtmlEscape(grant.request_name),
      HtmlEscape(host), q.via == "proxy" ? " (through the proxy)" : "");
  return {200, Document(title, body)};
}

}  // namespace orx::devcluster
