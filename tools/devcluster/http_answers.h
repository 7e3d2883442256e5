// Writing JSON answers and API failures on an HTTP response.
#pragma once

#include <httplib.h>

#include <string>

#include "tools/devcluster/api_status.h"

namespace orx::devcluster {

void WriteJson(httplib::Response& res, int code, const Json& body,
               const std::string& content_type = "application/json");
void WriteError(httplib::Response& res, const ApiError& error);

}  // namespace orx::devcluster
