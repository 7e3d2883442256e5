// Watch events and their decoding from the stream the API server sends: one JSON document
// {"type": ..., "object": {...}} per line.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/error.h"

namespace orx::kube::rest {

struct WatchEvent {
  std::string type;       // "ADDED", "MODIFIED", "DELETED", "BOOKMARK" or "ERROR"
  nlohmann::json object;  // the resource as JSON; a Status for "ERROR"
};

// Cuts a byte stream into lines however its pieces fall. A line that grows past the bound is a
// fault, so an endless line cannot take all memory.
class LineSplitter {
 public:
  explicit LineSplitter(std::size_t max_line) : max_line_(max_line) {}

  // Appends the lines the piece completes (without "\n" and a "\r" before it). False once a line
  // is longer than the bound; the splitter then takes nothing more.
  bool Feed(std::string_view piece, std::vector<std::string>& lines);
  // Bytes of an unfinished line are waiting.
  bool has_partial() const { return !partial_.empty(); }

 private:
  std::size_t max_line_;
  std::string partial_;
  bool overflow_ = false;
};

// One line of the stream. Not JSON, no "type" text, a type outside the five, or no object are
// errors.
errors::Result<WatchEvent> DecodeWatchEvent(std::string_view line);

// An "ERROR" event whose object is a Status carrying the message, as the standard client reports
// a stream it cannot read.
WatchEvent ErrorEvent(std::string_view message);

// The event's object as a generic map (a JSON object); an error when it is anything else.
errors::Result<nlohmann::json> ObjectToMap(const WatchEvent& event);

}  // namespace orx::kube::rest
