// Cutting the watch stream into events however its pieces fall.
#include "platform/kube/rest/watch_event.h"

#include <gtest/gtest.h>

namespace orx::kube::rest {
namespace {

// Four lines: an event, an empty line ended by "\r\n", an event ended the same way, and a
// bookmark. The line break inside the response is a two-character escape in the JSON text, not a
// real newline, so it must not cut the line.
const std::string kStream =
    "{\"type\":\"ADDED\",\"object\":{\"metadata\":{\"name\":\"r\"}}}\n"
    "\r\n"
    "{\"type\":\"MODIFIED\",\"object\":{\"status\":{\"response\":\"x\\ny\"}}}\r\n"
    "{\"type\":\"BOOKMARK\",\"object\":{\"metadata\":{\"resourceVersion\":\"9\"}}}\n";

// Takes the lines of one whole Feed as the reference, then feeds the same bytes in pieces; single
// bytes also part each "\r" from its "\n".
TEST(LineSplitter, SameLinesForEverySplitOfTheStream) {
  std::vector<std::string> whole;
  LineSplitter(1 << 20).Feed(kStream, whole);
  ASSERT_EQ(whole.size(), 4u);
  for (std::size_t size : {1u, 2u, 3u, 7u, 64u}) {
    LineSplitter splitter(1 << 20);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < kStream.size(); i += size)
      ASSERT_TRUE(splitter.Feed(std::string_view(kStream).substr(i, size), lines));
    EXPECT_EQ(lines, whole) << "pieces of " << size;
    EXPECT_FALSE(splitter.has_partial());
  }
  LineSplitter cut(1 << 20);
  std::vector<std::string> lines;
  // Five bytes short, the bookmark loses its newline and closing characters, so it stays a partial
  // line and only three lines come out.
  cut.Feed(kStream.substr(0, kStream.size() - 5), lines);
  EXPECT_EQ(lines.size(), 3u);
  EXPECT_TRUE(cut.has_partial());
}

TEST(LineSplitter, AnEndlessLineIsBounded) {
  LineSplitter splitter(100);
  std::vector<std::string> lines;
  EXPECT_TRUE(splitter.Feed(std::string(60, 'a') + "\n" + std::string(60, 'b'), lines));
  // The 60 bytes held from the last piece and these 41 make 101, one over the bound.
  EXPECT_FALSE(splitter.Feed(std::string(41, 'b'), lines));
  // The overflow lasts: even a newline followed by a short line is refused, and lines keeps its
  // single entry.
  EXPECT_FALSE(splitter.Feed("\n{}\n", lines));
  EXPECT_EQ(lines.size(), 1u);
}

TEST(DecodeWatchEvent, TypesAndFaults) {
  auto ok = DecodeWatchEvent(R"({"type":"MODIFIED","object":{"kind":"X","status":{"response":"r"}}})");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->type, "MODIFIED");
  EXPECT_EQ(ok->object["status"]["response"], "r");
  ASSERT_TRUE(ObjectToMap(*ok));
  for (const char* type : {"ADDED", "DELETED", "BOOKMARK", "ERROR"}) {
    EXPECT_TRUE(DecodeWatchEvent(std::string("{\"type\":\"") + type + "\",\"object\":{}}")) << type;
  }
  // Messages are compared whole, parser text included. The cut-off event has 33 characters, so its
  // end is reported at column 34.
  struct Case {
    const char* line;
    const char* want;
  } bad[] = {
      {"garbage",
       "the event is not JSON: parse error at line 1, column 1: syntax error while parsing value - "
       "invalid literal"},
      {"{\"type\":\"MODIFIED\",\"object\":{\"a\":",
       "the event is not JSON: parse error at line 1, column 34: "
       "syntax error while parsing value - unexpected end of input; "
       "expected '[', '{', or a literal"},
      {"[1,2]", "the event is not a JSON object"},
      {"{\"object\":{}}", "the event has no type"},
      {"{\"type\":\"RENAMED\",\"object\":{}}", "got invalid watch event type: \"RENAMED\""},
      {"{\"type\":\"ADDED\"}", "the event has no object"},
  };
  for (const auto& c : bad) {
    auto event = DecodeWatchEvent(c.line);
    ASSERT_FALSE(event) << c.line;
    EXPECT_EQ(event.error().message(), c.want);
  }
  // A text object decodes, as only a missing or null one is refused there; turning it into a map
  // is what fails.
  auto not_map = DecodeWatchEvent(R"({"type":"MODIFIED","object":"text"})");
  ASSERT_TRUE(not_map);
  EXPECT_FALSE(ObjectToMap(*not_map));
}

TEST(ErrorEvent, CarriesAStatus) {
  auto event = ErrorEvent("unable to decode");
  EXPECT_EQ(event.type, "ERROR");
  EXPECT_EQ(event.object["kind"], "Status");
  EXPECT_EQ(event.object["message"], "unable to decode");
}

}  // namespace
}  // namespace orx::kube::rest
