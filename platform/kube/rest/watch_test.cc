// Watches against a loopback HTTPS server that streams events in awkward pieces, cuts the stream,
// sends garbage, or never ends.
#include "platform/kube/rest/watch.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/kube/rest/api_errors.h"
#include "platform/kube/transport/transport.h"
#include "tests/support/kube/gzip.h"
#include "tests/support/kube/rest_config_for.h"

namespace orx::kube::rest {
namespace {

using namespace std::chrono_literals;
using kubetest::HttpsServer;

std::string Event(const std::string& type, const std::string& name) {
  return fmt::format(
             R"({{"type":"{}","object":{{"kind":"VirtualMachineWebConsoleRequest","metadata":{{"name":"{}"}}}}}})",
             type, name) +
         "\n";
}

class WatchTest : public ::testing::Test {
 protected:
  // Serves GET /watch with the pieces, each written on its own after a short pause; then ends
  // the stream cleanly, or cuts the connection when `cut` is set.
  void Stream(std::vector<std::string> pieces, bool cut = false) {
    server_.routes().Get("/watch", [this, pieces, cut](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/json", [this, pieces, cut](size_t, httplib::DataSink& sink) {
        for (const auto& piece : pieces) {
          if (server_.stopping() || !sink.write(piece.data(), piece.size())) return false;
          std::this_thread::sleep_for(5ms);
        }
        if (cut) return false;
        sink.done();
        return true;
      });
    });
    server_.Start();
  }
  // Uncompressed unless asked: the test server's gzip holds data back until the stream ends.
  std::unique_ptr<Watch> Open(bool gzip = false) {
    transport::TransportConfig config = kubetest::ConfigFor(server_).transport;
    config.disable_compression = !gzip;
    transport_ = *transport::Transport::New(config, boundary::Environment::FromMap({}));
    transport::HttpRequest request;
    request.path = "/watch";
    auto watch = Watch::Start(transport_, request);
    EXPECT_TRUE(watch) << watch.error().message();
    return watch ? std::move(*watch) : nullptr;
  }
  // Every event until the stream ends, with a generous deadline.
  std::vector<WatchEvent> Drain(Watch& watch) {
    std::vector<WatchEvent> events;
    for (;;) {
      auto next = watch.Next(Watch::Clock::now() + 10s);
      if (next.outcome != Watch::Outcome::kEvent) {
        EXPECT_EQ(next.outcome, Watch::Outcome::kClosed);
        return events;
      }
      events.push_back(std::move(next.event));
    }
  }

  HttpsServer server_;
  std::shared_ptr<transport::Transport> transport_;
};

TEST_F(WatchTest, EventsSplitAcrossChunksArriveWhole) {
  std::string all =
      Event("ADDED", "r-1") + Event("MODIFIED", "r-1") + "\n" + Event("BOOKMARK", "r-1") + Event("DELETED", "r-1");
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < all.size(); i += 13) pieces.push_back(all.substr(i, 13));
  Stream(pieces);
  for (bool gzip : {false, true}) {
    auto watch = Open(gzip);
    ASSERT_TRUE(watch);
    auto events = Drain(*watch);
    ASSERT_EQ(events.size(), 4u) << "gzip " << gzip;
    EXPECT_EQ(events[0].type, "ADDED");
    EXPECT_EQ(events[1].type, "MODIFIED");
    EXPECT_EQ(events[1].object["metadata"]["name"], "r-1");
    EXPECT_EQ(events[2].type, "BOOKMARK");
    EXPECT_EQ(events[3].type, "DELETED");
    EXPECT_FALSE(watch->failure());
    // The end is final.
    EXPECT_EQ(watch->Next(Watch::Clock::now() + 1s).outcome, Watch::Outcome::kClosed);
  }
  EXPECT_EQ(server_.requests().front().Header("Accept-Encoding"), "");
  EXPECT_EQ(server_.requests().back().Header("Accept-Encoding"), "gzip");
}

TEST_F(WatchTest, StreamCutMidEventEndsWithoutTheHalfEvent) {
  std::string second = Event("MODIFIED", "r-1");
  Stream({Event("ADDED", "r-1"), second.substr(0, second.size() / 2)}, true);
  auto watch = Open();
  ASSERT_TRUE(watch);
  auto events = Drain(*watch);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, "ADDED");
  ASSERT_TRUE(watch->failure());
  EXPECT_NE(watch->failure()->message().find("Get \"https://127.0.0.1:"), std::string::npos)
      << watch->failure()->message();
}

TEST_F(WatchTest, UndecodableLineIsAnErrorEventAndTheEnd) {
  Stream({Event("ADDED", "r-1"), "this is not json\n", Event("MODIFIED", "r-1")});
  auto watch = Open();
  ASSERT_TRUE(watch);
  auto events = Drain(*watch);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].type, "ERROR");
  EXPECT_EQ(events[1].object["message"],
            "unable to decode an event from the watch stream: the event is not JSON: parse error at line 1, column 2: "
            "syntax error while parsing value - invalid literal");
}

// A line of a few megabytes that nests a million levels deep once overflowed the stack when the
// event was copied; it must be refused before any of it is built.
TEST_F(WatchTest, DeeplyNestedEventIsAnErrorEvent) {
  std::string deep =
      R"({"type":"MODIFIED","object":{"status":)" + std::string(1'000'000, '[') + std::string(1'000'000, ']') + "}}\n";
  Stream({Event("ADDED", "r-1"), deep, Event("MODIFIED", "r-1")});
  auto watch = Open();
  ASSERT_TRUE(watch);
  auto events = Drain(*watch);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].type, "ERROR");
  EXPECT_EQ(events[1].object["message"],
            "unable to decode an event from the watch stream: the event is not JSON: nesting deeper than 512 levels");
}

TEST_F(WatchTest, EventComesAtOnceThenASilentStreamTimesOutAtTheDeadline) {
  server_.routes().Get("/watch", [this](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [this](size_t offset, httplib::DataSink& sink) {
      if (offset == 0) {
        std::string first = Event("ADDED", "r-1");
        return sink.write(first.data(), first.size());
      }
      // Blank keep-alive lines: data that carries no event. The stream never ends by itself.
      std::this_thread::sleep_for(20ms);
      return !server_.stopping() && sink.write("\n", 1);
    });
  });
  server_.Start();
  auto watch = Open();
  ASSERT_TRUE(watch);
  auto first = watch->Next(Watch::Clock::now() + 10s);
  ASSERT_EQ(first.outcome, Watch::Outcome::kEvent);
  EXPECT_EQ(first.event.type, "ADDED");
  auto start = Watch::Clock::now();
  auto next = watch->Next(start + 300ms);
  auto waited = Watch::Clock::now() - start;
  EXPECT_EQ(next.outcome, Watch::Outcome::kTimeout);
  EXPECT_GE(waited, 290ms);
  EXPECT_LT(waited, 5s);
  watch->Stop();
  EXPECT_TRUE(watch->stopped());
  EXPECT_EQ(watch->Next(Watch::Clock::now() + 10s).outcome, Watch::Outcome::kClosed);
}

// Queued events do not outrun the deadline: a server that floods must not keep the wait going.
TEST_F(WatchTest, PassedDeadlineWinsOverQueuedEvents) {
  Stream({Event("BOOKMARK", "a") + Event("BOOKMARK", "b") + Event("BOOKMARK", "c")});
  auto watch = Open();
  ASSERT_TRUE(watch);
  auto first = watch->Next(Watch::Clock::now() + 10s);
  ASSERT_EQ(first.outcome, Watch::Outcome::kEvent);
  EXPECT_EQ(watch->Next(Watch::Clock::now() - 1ms).outcome, Watch::Outcome::kTimeout);
  auto second = watch->Next(Watch::Clock::now() + 10s);
  ASSERT_EQ(second.outcome, Watch::Outcome::kEvent);
  EXPECT_EQ(second.event.object["metadata"]["name"], "b");
}

// A few kilobytes of gzip that decode to megabytes of blank lines, then an event: the deadline
// ends the wait in the middle of the decoding, and what was held back comes out on the next call.
TEST_F(WatchTest, ACompressedFloodHoldsAtTheDeadlineAndLosesNothing) {
  const std::string body = kubetest::Gzip(std::string(4 << 20, '\n') + Event("ADDED", "after-the-flood"));
  ASSERT_LT(body.size(), 10'000u);
  server_.routes().Get("/watch", [body](const httplib::Request&, httplib::Response& res) {
    // Compressed whatever the client asked for; the server does not compress it again.
    res.set_header("Content-Encoding", "gzip");
    res.set_content(body, "application/json;stream=watch");
  });
  server_.Start();
  auto watch = Open();
  ASSERT_TRUE(watch);
  EXPECT_EQ(watch->Next(Watch::Clock::now() + 1ms).outcome, Watch::Outcome::kTimeout);
  auto next = watch->Next(Watch::Clock::now() + 60s);
  ASSERT_EQ(next.outcome, Watch::Outcome::kEvent);
  EXPECT_EQ(next.event.object["metadata"]["name"], "after-the-flood");
  EXPECT_EQ(watch->Next(Watch::Clock::now() + 10s).outcome, Watch::Outcome::kClosed);
  EXPECT_FALSE(watch->failure());
}

TEST_F(WatchTest, RefusedWatchIsTheAPIError) {
  server_.routes().Get("/watch", [](const httplib::Request&, httplib::Response& res) {
    res.status = 403;
    res.set_content(R"({"kind":"Status","message":"watch is forbidden","code":403})", "application/json");
  });
  server_.Start();
  auto transport =
      *transport::Transport::New(kubetest::ConfigFor(server_).transport, boundary::Environment::FromMap({}));
  transport::HttpRequest request;
  request.path = "/watch";
  auto watch = Watch::Start(transport, request);
  ASSERT_FALSE(watch);
  EXPECT_EQ(watch.error().message(), "watch is forbidden");
  EXPECT_TRUE(IsForbidden(watch.error()));
}

TEST_F(WatchTest, EndlessLineIsCutOffNotBuffered) {
  server_.routes().Get("/watch", [this](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [this](size_t, httplib::DataSink& sink) {
      static const std::string block(1 << 20, 'x');
      return !server_.stopping() && sink.write(block.data(), block.size());
    });
  });
  server_.Start();
  auto watch = Open();
  ASSERT_TRUE(watch);
  auto next = watch->Next(Watch::Clock::now() + 60s);
  ASSERT_EQ(next.outcome, Watch::Outcome::kEvent);
  EXPECT_EQ(next.event.type, "ERROR");
  EXPECT_NE(next.event.object["message"].get<std::string>().find("an event is longer than"), std::string::npos);
  EXPECT_EQ(watch->Next(Watch::Clock::now() + 10s).outcome, Watch::Outcome::kClosed);
}

}  // namespace
}  // namespace orx::kube::rest
