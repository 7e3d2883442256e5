/*
 * Sends JSON in compact form with a newline at the end; errors take the same path with their own
 * code, so they carry the same cache header.
 */
#include "tools/devcluster/http_answers.h"

#include "platform/text/json.h"
#include "tools/devcluster/answer_compression.h"

namespace orx::devcluster {

void WriteJson(httplib::Response& res, int code, const Json& body, const std::string& content_type) {
  res.status = code;
  res.set_header("Cache-Control", "no-cache, private");
  SetJsonBody(res, text::JsonCompact(body) + "\n", content_type);
}

void WriteError(httplib::Response& res, const ApiError& error) { WriteJson(res, error.code, StatusBody(error)); }

}  // namespace orx::devcluster
