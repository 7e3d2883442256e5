/*
 * Turns an unsuccessful API answer into one error holding a message and an HTTP status.
 * ErrorFromResponse first looks for a Status object in the body and uses its message. Failing
 * that, GenericMessage picks a sentence by status code, and ServerText supplies the plain-text
 * body for the codes that show it. The predicates at the end look only at the status stored in the
 * error, so they work the same whichever branch made it.
 */
#include "platform/kube/rest/api_errors.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/text/json_decode.h"
#include "platform/text/json_record.h"
#include "platform/text/quote.h"
#include "platform/text/unicode.h"

namespace orx::kube::rest {

namespace {

constexpr std::size_t kMaxServerTextBytes = 2048;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The server's own words, when it answered in plain text.
std::string ServerText(const transport::HttpResponse& r) {
  // The type is lower-cased and matched as a prefix because it may carry parameters, as in
  // "text/plain; charset=utf-8".
  if (!Lower(r.content_type).starts_with("text/plain")) return "unknown";
  // The cut comes before the trim, so at most 2048 bytes are looked at; a body that starts with
  // that many blanks counts as "unknown".
  std::string text = text::TrimSpace(std::string_view(r.body).substr(0, kMaxServerTextBytes));
  return text.empty() ? "unknown" : text;
}

std::string GenericMessage(int code, const std::string& server_text) {
  // `shown` is for the codes that return the server's words bare. The default branch passes the
  // raw text to Quote instead, so it is not processed twice.
  const std::string shown = text::Printable(server_text);
  switch (code) {
    case 400:
      return "the server rejected our request for an unknown reason";
    case 401:
      return "the server has asked for the client to provide credentials";
    case 403:
      return shown;
    case 404:
      return "the server could not find the requested resource";
    case 405:
      return "the server does not allow this method on the requested resource";
    case 406:
      // "unknown" is what ServerText gives when there is no usable plain text. Here it is swapped
      // for a full sentence, while 403 and 415 return the word itself.
      return server_text == "unknown" ? "the server was unable to respond with a content type that the client supports"
                                      : shown;
    case 409:
      return "the server reported a conflict";
    case 415:
      return shown;
    case 422:
      return "the server rejected our request due to an error in our request";
    case 429:
      return "the server has received too many requests and has asked us to try again later";
    case 503:
      return "the server is currently unable to handle the request";
    case 504:
      return "the server was unable to return a response in the time allotted, but may still be processing the request";
    default:
      // Reached by server errors without a case of their own, such as 500 and 502; 503 and 504
      // have been answered above.
      if (code >= 500)
        return fmt::format("an error on the server ({}) has prevented the request from succeeding",
                           text::Quote(server_text));
      return fmt::format("the server responded with the status code {} but did not return more information", code);
  }
}

}  // namespace

errors::Error ErrorFromResponse(const transport::HttpResponse& response, std::string_view method,
                                std::string_view resource, std::string_view name) {
  // Members of another form read as absent: a body that is no Status leaves the generic message.
  const auto body = text::DecodeOrderedJson(response.body).value_or(nlohmann::ordered_json());
  text::JsonRecordReader r(body, "", {.wrong_kind_is_absent = true});
  std::string kind, server_message;
  std::int32_t code = 0;
  r.String("kind", &kind);
  r.String("message", &server_message);
  r.Int32("code", &code);
  // The message reaches the user's terminal in every error line that carries this error.
  if (kind == "Status" && !server_message.empty()) {
    // A positive code in the body wins over the HTTP status: an answer of 500 whose Status says
    // 404 satisfies IsNotFound. A code that is absent, zero or negative leaves the answer's
    // status.
    return errors::Error(text::Printable(server_message), code > 0 ? code : response.status);
  }
  std::string message = GenericMessage(response.status, ServerText(response));
  // The suffix goes only on generic texts, since a Status message has returned already. "GET" on
  // "pods" named "a" adds " (get pods a)"; without a resource the name is not shown either.
  if (!resource.empty()) {
    message += name.empty() ? fmt::format(" ({} {})", Lower(method), resource)
                            : fmt::format(" ({} {} {})", Lower(method), resource, text::Printable(name));
  }
  return errors::Error(std::move(message), response.status);
}

bool IsForbidden(const errors::Error& error) { return error.http_status() == 403; }
bool IsNotFound(const errors::Error& error) { return error.http_status() == 404; }
bool IsUnauthorized(const errors::Error& error) { return error.http_status() == 401; }

}  // namespace orx::kube::rest
