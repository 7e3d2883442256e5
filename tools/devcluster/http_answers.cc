#include "tools/devcluster/http_answers.h"

#include "platform/text/json.h"

namespace orx::devcluster {

void WriteJson(httplib::Response& res, int code, const Json& body) {
  res.status = code;
  res.set_header("Cache-Control", "no-cache, private");
  res.set_content(text::JsonCompact(body) + "\n", "application/json");
}

void WriteError(httplib::Response& res, const ApiError& error) { WriteJson(res, error.code, StatusBody(error)); }

}  // namespace orx::devcluster
