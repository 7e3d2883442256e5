/*
 * Turns raw stream bytes into checked events: LineSplitter joins pieces into whole lines, and
 * DecodeWatchEvent parses one line and accepts only the five known types with a non-null object.
 * ErrorEvent builds an event of the same shape locally, for faults in the stream itself.
 */
#include "platform/kube/rest/watch_event.h"

#include <fmt/format.h>

#include "platform/text/json_decode.h"
#include "platform/text/quote.h"

namespace orx::kube::rest {

bool LineSplitter::Feed(std::string_view piece, std::vector<std::string>& lines) {
  if (overflow_) return false;
  while (!piece.empty()) {
    auto newline = piece.find('\n');
    auto part = piece.substr(0, newline);
    // Tested before appending, so partial_ never grows past the bound: with a bound of 100 and 60
    // bytes held, 40 more fit and 41 do not. A "\r" counts too, since it is removed only later.
    if (partial_.size() + part.size() > max_line_) {
      overflow_ = true;
      partial_.clear();
      return false;
    }
    partial_.append(part);
    if (newline == std::string_view::npos) break;
    // Done on the joined line, because the "\r" may have come at the end of an earlier piece.
    if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
    lines.push_back(std::move(partial_));
    // A moved-from string has no specified content, so it is emptied before the next line.
    partial_.clear();
    piece.remove_prefix(newline + 1);
  }
  return true;
}

errors::Result<WatchEvent> DecodeWatchEvent(std::string_view line) {
  auto decoded = text::DecodeJson(line);
  if (!decoded) return errors::Fail(errors::Wrap("the event is not JSON", decoded.error()));
  nlohmann::json& doc = *decoded;
  if (!doc.is_object()) return errors::Fail("the event is not a JSON object");
  auto type = doc.find("type");
  if (type == doc.end() || !type->is_string()) return errors::Fail("the event has no type");
  std::string t = type->get<std::string>();
  if (t != "ADDED" && t != "MODIFIED" && t != "DELETED" && t != "BOOKMARK" && t != "ERROR") {
    return errors::Fail(fmt::format("got invalid watch event type: {}", text::Quote(t)));
  }
  auto object = doc.find("object");
  // An empty object passes, and so does a text or a number; ObjectToMap is what refuses those two.
  if (object == doc.end() || object->is_null()) return errors::Fail("the event has no object");
  return WatchEvent{std::move(t), std::move(*object)};
}

WatchEvent ErrorEvent(std::string_view message) {
  return WatchEvent{"ERROR", nlohmann::json{{"kind", "Status"},
                                            {"apiVersion", "v1"},
                                            {"metadata", nlohmann::json::object()},
                                            {"status", "Failure"},
                                            {"message", std::string(message)},
                                            {"reason", "InternalError"},
                                            {"code", 500}}};
}

errors::Result<nlohmann::json> ObjectToMap(const WatchEvent& event) {
  if (!event.object.is_object()) {
    return errors::Fail(fmt::format("the object of the {} event is not a JSON object", event.type));
  }
  return event.object;
}

}  // namespace orx::kube::rest
