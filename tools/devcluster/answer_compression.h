// Compressed answers as a real API server gives them: gzip only for a body of 128 KiB or more,
// and only to a client that accepts it. Left to itself, the HTTP library would compress every
// JSON answer, however small, which no real server does and which put a compressor's set-up into
// every round trip a client makes.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace orx::devcluster {

inline constexpr std::size_t kCompressionThreshold = 128 * 1024;

// Whether an Accept-Encoding value names gzip without refusing it (q=0).
bool AcceptsGzip(std::string_view accept_encoding);

// Before routing: takes the request's Accept-Encoding away from the library and remembers, for
// the thread that serves this request, whether it named gzip.
void TakeAcceptEncoding(const httplib::Request& req);

// Sets a JSON body, gzip-compressed when it reaches the threshold and the client accepts gzip.
void SetJsonBody(httplib::Response& res, std::string body, const std::string& content_type = "application/json");

}  // namespace orx::devcluster
