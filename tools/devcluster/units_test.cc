// The pieces of the cluster with many cases: durations, fault modes, the seed, the store's
// watch history, tickets, the console page and the request log.
#include <gtest/gtest.h>

#include "tools/devcluster/answer_compression.h"
#include "tools/devcluster/console_page.h"
#include "tools/devcluster/discovery.h"
#include "tools/devcluster/duration.h"
#include "tools/devcluster/faults.h"
#include "tools/devcluster/options.h"
#include "tools/devcluster/request_log.h"
#include "tools/devcluster/request_store.h"
#include "tools/devcluster/seed.h"
#include "tools/devcluster/ticket_book.h"

namespace orx::devcluster {
namespace {

using namespace std::chrono_literals;

// Parts of a duration add up: "1h30m" is 3,600,000 + 1,800,000 = 5,400,000 ms. Zero may stand
// without a unit, while "5" may not.
TEST(DevClusterUnitsTest, Durations) {
  const std::pair<const char*, std::chrono::milliseconds> good[] = {
      {"0", 0ms}, {"300ms", 300ms}, {"2s", 2000ms}, {"5m", 300'000ms}, {"1h30m", 5'400'000ms}, {"1m500ms", 60'500ms}};
  for (const auto& [text, want] : good) {
    auto d = ParseDuration(text);
    ASSERT_TRUE(d.has_value()) << text;
    EXPECT_EQ(*d, want) << text;
  }
  // The trailing blank in "2s " checks that the whole text must be consumed. "9999999h" is about
  // 3.6e13 ms, which a 64-bit count could hold, so its refusal calls for a tighter bound than
  // that.
  for (const char* bad : {"", "5", "s", "-1s", "1d", "2s ", "1.5s", "9999999h"})
    EXPECT_FALSE(ParseDuration(bad).has_value()) << bad;
}

// All modes go into one Faults value, which shows that AddFault adds to what is there and that
// different kinds of fault can be active together.
TEST(DevClusterUnitsTest, FaultModesParseAndMerge) {
  Faults f;
  for (const char* mode : {"no-port", "delay:250ms", "watch:404", "machine-get:403", "stall:discovery",
                           "throttle:request-post", "unavailable:machine-get:3", "retry-after:7"}) {
    ASSERT_TRUE(AddFault(mode, f).has_value()) << mode;
  }
  EXPECT_TRUE(f.Has(FaultMode::kNoPort));
  EXPECT_TRUE(f.stalled.contains(Route::kDiscovery));
  // A throttle without a count means one request; the next line shows a count given after the
  // route.
  EXPECT_EQ(f.throttled[Route::kRequestPost], 1);
  EXPECT_EQ(f.unavailable[Route::kMachineGet], 3);
  EXPECT_EQ(f.retry_after_seconds, 7);
  EXPECT_EQ(f.delay, 250ms);
  EXPECT_EQ(f.StatusFor(Route::kWatch), 404);
  EXPECT_EQ(f.StatusFor(Route::kMachineGet), 403);
  // Zero means that no status is injected, which StartWatch relies on when it tests the result as
  // a condition. Discovery is stalled here, and a stall must not turn up as a status.
  EXPECT_EQ(f.StatusFor(Route::kDiscovery), 0);
  // Covers an unknown mode, a status that is not offered, a bad duration, a route without a
  // status, an unknown route, and counts that are zero, not a number or negative.
  for (const char* bad : {"nope", "watch:418", "delay:soon", "discovery", "", "stall:nowhere", "throttle:watch:0",
                          "throttle:watch:x", "retry-after:-1"}) {
    auto st = AddFault(bad, f);
    EXPECT_FALSE(st.has_value()) << bad;
  }
  // Texts are taken whole, colons included.
  ASSERT_TRUE(AddFault("message:denied: \x1b[2J", f).has_value());
  ASSERT_TRUE(AddFault("list-name:a b", f).has_value());
  EXPECT_EQ(f.message, "denied: \x1b[2J");
  Faults other;
  ASSERT_TRUE(AddFault("delay:1s", other).has_value());
  ASSERT_TRUE(AddFault("deleted", other).has_value());
  ASSERT_TRUE(AddFault("request-name:web 1", other).has_value());
  ASSERT_TRUE(AddFault("list-name:-rf", other).has_value());
  // Merging treats fields differently: the delay of 250ms is replaced by 1s, the mode flags are
  // united so kNoPort survives, and the list names are appended after those already held.
  f.MergeFrom(other);
  EXPECT_EQ(f.delay, 1s);
  EXPECT_TRUE(f.Has(FaultMode::kDeleted) && f.Has(FaultMode::kNoPort));
  EXPECT_EQ(f.request_name, "web 1");
  EXPECT_EQ(f.list_names, (std::vector<std::string>{"a b", "-rf"}));
}

// The second argument is the namespace for machines that name none, so "a" lands in "default"
// while "b" keeps "x". The fault list takes the same texts as AddFault.
TEST(DevClusterUnitsTest, SeedFile) {
  auto seed = ParseSeed(
      "machines:\n- name: a\n- name: b\n  namespace: x\n  powerState: PoweredOff\n  fault: [no-answer, delay:1s]\n",
      "default");
  ASSERT_TRUE(seed.has_value()) << seed.error().message();
  ASSERT_EQ(seed->size(), 2u);
  EXPECT_EQ((*seed)[0].namespace_name, "default");
  EXPECT_EQ((*seed)[0].power_state, "PoweredOn");
  EXPECT_EQ((*seed)[1].namespace_name, "x");
  EXPECT_EQ((*seed)[1].power_state, "PoweredOff");
  EXPECT_TRUE((*seed)[1].faults.Has(FaultMode::kNoAnswer));
  EXPECT_EQ((*seed)[1].faults.delay, 1s);
  // An empty seed is valid and gives no machines, unlike the malformed texts that follow.
  EXPECT_TRUE(ParseSeed("", "default").value().empty());
  // Each text breaks a different rule: machines must be a list, a name must be well formed, unique
  // in its namespace and a plain scalar, a fault must be known, and the YAML itself must parse.
  for (const char* bad : {"machines: 3", "machines:\n- name: Bad_Name", "machines:\n- name: a\n- name: a",
                          "machines:\n- name: a\n  fault: nope", "machines:\n- {name: [x]}", "[unclosed"}) {
    EXPECT_FALSE(ParseSeed(bad, "default").has_value()) << bad;
  }
}

// The steps build on one another: the small history limit and the versions noted on the way decide
// which later waits deliver, time out or expire.
TEST(DevClusterUnitsTest, StoreDeliversEveryChangeAfterAVersion) {
  RequestStore store(/*history_limit=*/4);
  auto make = [](const std::string& name) {
    return Json{{"metadata", {{"name", name}, {"namespace", "ns"}, {"resourceVersion", ""}}},
                {"status", Json::object()}};
  };
  ASSERT_TRUE(store.Create(make("a")).has_value());
  // Taken between the two creates, so it serves first as a live starting point and later as one
  // that has dropped out of the history.
  std::uint64_t after_a = store.CurrentVersion();
  ASSERT_TRUE(store.Create(make("b")).has_value());
  // A name already taken in the namespace gives the HTTP conflict status.
  EXPECT_EQ(store.Create(make("b")).error().code, 409);
  ASSERT_TRUE(store.SetStatus("ns", "a", {{"response", "r"}}).has_value());

  std::uint64_t cursor = after_a;
  std::vector<WatchEvent> events;
  // Two changes follow `after_a`, the creation of "b" and the status of "a". The filter names "a",
  // so just the second is delivered, even with a wait of zero.
  ASSERT_EQ(store.WaitForEvents(cursor, {"ns", "a"}, 0ms, &events), RequestStore::Wait::kEvents);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, "MODIFIED");
  EXPECT_EQ(events[0].object["metadata"]["resourceVersion"], std::to_string(events[0].version));
  // WaitForEvents moves the cursor it is given, so the next wait from it does not deliver the same
  // change again.
  EXPECT_EQ(cursor, store.CurrentVersion());
  events.clear();
  // Without a name the filter takes the whole namespace, so the timeout shows that nothing at all
  // is left after the cursor.
  EXPECT_EQ(store.WaitForEvents(cursor, {"ns", std::nullopt}, 10ms, &events), RequestStore::Wait::kTimeout);

  // Once the history no longer reaches back to a version, a watch from it has expired.
  for (int i = 0; i < 4; ++i) store.SetStatus("ns", "b", {{"n", i}});
  // Six changes now follow this version: the creation of "b", the status of "a" and four updates
  // of "b". With room for four, the first two are gone.
  std::uint64_t old = after_a;
  EXPECT_EQ(store.WaitForEvents(old, {"ns", std::nullopt}, 0ms, &events), RequestStore::Wait::kExpired);
  store.Shutdown();
  // Four undelivered updates lie after `cursor`, yet the shutdown takes precedence over them and
  // over the one-second wait.
  EXPECT_EQ(store.WaitForEvents(cursor, {"ns", std::nullopt}, 1s, &events), RequestStore::Wait::kStopped);
}

// The calls share one book and one fixed `now`, so their order matters and no real time has to
// pass for a ticket to expire.
TEST(DevClusterUnitsTest, TicketsAreRedeemedOnceBeforeTheyExpire) {
  TicketBook book;
  auto now = std::chrono::system_clock::now();
  book.Add("t1", {"ns", "vm", "req", "uid-1", now + 1min});
  book.Add("t2", {"ns", "vm", "req", "uid-2", now - 1s});
  TicketGrant g;
  // Empty arguments are not compared, so this call fails on the namespace alone and the next on
  // the uid alone. The grant after them shows that neither used up the ticket.
  EXPECT_EQ(book.Redeem("t1", "other", "", now, &g), TicketBook::Outcome::kMismatch);
  EXPECT_EQ(book.Redeem("t1", "", "uid-2", now, &g), TicketBook::Outcome::kMismatch);
  EXPECT_EQ(book.Redeem("t1", "ns", "uid-1", now, &g), TicketBook::Outcome::kGranted);
  EXPECT_EQ(g.machine, "vm");
  EXPECT_EQ(book.Redeem("t1", "ns", "uid-1", now, &g), TicketBook::Outcome::kUsed);
  EXPECT_EQ(book.Redeem("t2", "", "", now, &g), TicketBook::Outcome::kExpired);
  EXPECT_EQ(book.Redeem("t3", "", "", now, &g), TicketBook::Outcome::kUnknown);
}

// The ticket is valid, so the page is rendered with status 200 and the hostile host text really
// reaches the output.
TEST(DevClusterUnitsTest, ConsolePageEscapesWhatItShows) {
  EXPECT_EQ(HtmlEscape("<a href=\"x\">&'</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;");
  TicketBook book;
  book.Add("t", {"ns", "vm-1", "req", "uid", std::chrono::system_clock::now() + 1min});
  ConsolePageQuery query;
  query.ticket = "t";
  query.host = "<script>alert(1)</script>";
  query.port = "1";
  Page page = RenderConsolePage(book, query, std::chrono::system_clock::now());
  EXPECT_EQ(page.status, 200);
  // Both checks are needed: the first alone would pass if the page dropped the host altogether. It
  // also means the page cannot contain a bare script tag of its own.
  EXPECT_EQ(page.html.find("<script>"), std::string::npos) << page.html;
  EXPECT_NE(page.html.find("&lt;script&gt;alert(1)&lt;/script&gt;:1"), std::string::npos) << page.html;
}

// The value is hidden up to the next "&", percent escapes included, and later parameters stay
// readable. The name must match whole, so "myticket" is left alone.
TEST(DevClusterUnitsTest, RequestLogHidesTicketValues) {
  EXPECT_EQ(RedactTickets("/vm/web-console?host=h&ticket=abc%2B&uuid=u"),
            "/vm/web-console?host=h&ticket=REDACTED&uuid=u");
  EXPECT_EQ(RedactTickets("/apis?watch=true"), "/apis?watch=true");
  EXPECT_EQ(RedactTickets("/x?myticket=1"), "/x?myticket=1");
}

// Mixes the two spellings of an option, a separate value and one joined with "=".
TEST(DevClusterUnitsTest, CommandLine) {
  auto o = ParseOptions({"--kubeconfig", "k", "--port=8443", "--fault", "no-port", "--machine-fault", "vm:delay:2s",
                         "--proxy-addr", "self", "--stop-after", "1m"});
  ASSERT_TRUE(o.has_value()) << o.error().message();
  EXPECT_EQ(o->port, 8443);
  EXPECT_TRUE(o->faults.Has(FaultMode::kNoPort));
  ASSERT_EQ(o->machine_faults.size(), 1u);
  // Split at the first colon only, since the fault mode may contain colons itself: "vm:delay:2s"
  // gives "vm" and "delay:2s".
  EXPECT_EQ(o->machine_faults[0], (std::pair<std::string, std::string>{"vm", "delay:2s"}));
  // No allowed namespaces were given, so the list falls back to a single entry.
  EXPECT_EQ(o->allowed_namespaces, std::vector<std::string>{"default"});
  EXPECT_EQ(*o->stop_after, 1min);
  // The empty command line fails because --kubeconfig is required, and 70000 because a port ends
  // at 65535.
  for (std::vector<std::string> bad :
       std::vector<std::vector<std::string>>{{},
                                             {"--kubeconfig"},
                                             {"--kubeconfig", "k", "--port", "70000"},
                                             {"--kubeconfig", "k", "--fault", "x"},
                                             {"--kubeconfig", "k", "--proxy-addr", "http://x/"},
                                             {"--kubeconfig", "k", "--namespace", "Bad"},
                                             {"--kubeconfig", "k", "extra"}}) {
    EXPECT_FALSE(ParseOptions(bad).has_value());
  }
}

// Repeated options add up instead of replacing one another, and the empty item in "a,,b" is
// dropped, so both namespace options together give three names.
TEST(DevClusterUnitsTest, CommandLineRepeatsSwitchesAndErrors) {
  auto o = ParseOptions({"--kubeconfig=k", "--fault", "no-port", "--fault=delay:1s", "--allowed-namespaces", "a,,b",
                         "--allowed-namespaces=c", "--machine-fault", "x:deleted", "--machine-fault", "y:no-answer",
                         "--background", "--latency", "300ms"});
  ASSERT_TRUE(o.has_value()) << o.error().message();
  EXPECT_TRUE(o->faults.Has(FaultMode::kNoPort));
  EXPECT_EQ(o->faults.delay, 1s);
  EXPECT_EQ(o->allowed_namespaces, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(o->machine_faults.size(), 2u);
  EXPECT_TRUE(o->background);
  EXPECT_FALSE(o->help);
  EXPECT_EQ(o->latency, 300ms);
  // Help is accepted without --kubeconfig, which is otherwise required.
  for (const char* help : {"--help", "-h"}) {
    auto h = ParseOptions({help});
    ASSERT_TRUE(h.has_value()) << help;
    EXPECT_TRUE(h->help) << help;
  }

  // The full messages are compared, so rewording one in the parser means changing it here. In the
  // last case the namespace error comes before both the bad port and the absent --kubeconfig.
  const std::pair<std::vector<std::string>, std::string> errors[] = {
      {{}, "--kubeconfig is required"},
      {{"--kubeconfig", "k", "--port", "x"}, "--port: invalid port \"x\""},
      {{"--kubeconfig", "k", "--console-port=-1"}, "--console-port: invalid port \"-1\""},
      {{"--kubeconfig", "k", "--expiry", "soon"}, "--expiry: invalid duration \"soon\""},
      {{"--kubeconfig", "k", "--allowed-namespaces", "a,B"}, "--allowed-namespaces: invalid namespace \"B\""},
      {{"--kubeconfig", "k", "--proxy-addr", "a b"}, "--proxy-addr: \"a b\" is not a host with an optional port"},
      {{"--kubeconfig", "k", "--fault", "nope"}, "--fault: unknown fault mode \"nope\""},
      {{"--kubeconfig", "k", "--machine-fault", "vm"}, "--machine-fault: want NAME:MODE"},
      {{"--kubeconfig", "k", "--machine-fault", "vm:nope"}, "--machine-fault: unknown fault mode \"nope\""},
      {{"--kubeconfig", "k", "extra"}, "unexpected argument \"extra\""},
      // The values are taken in the order given.
      {{"--namespace", "Bad", "--port", "x"}, "--namespace: invalid namespace \"Bad\""},
  };
  for (const auto& [args, want] : errors) {
    auto bad = ParseOptions(args);
    ASSERT_FALSE(bad.has_value()) << want;
    EXPECT_EQ(bad.error().message(), want);
  }
}

// The leading newline in each text ties it to the start of a line, so the blanks check the layout:
// option descriptions begin after 30 characters, fault descriptions after 21.
TEST(DevClusterUnitsTest, UsageKeepsItsColumns) {
  std::string usage = Usage();
  for (const char* line :
       {"\n  --kubeconfig PATH           write a kubeconfig", "\n  --machine-fault NAME:MODE   a fault",
        "\n                              background (it prints", "\n  --help                      show this text\n",
        "\nFault modes:\n  delay:DURATION     wait", "\n  no-answer          never answer\n",
        "\n  feature-disabled   refuse creation"}) {
    EXPECT_NE(usage.find(line), std::string::npos) << line << "\n" << usage;
  }
}

// A quality of zero refuses gzip however it is written, "0" or "0.000". The name must match whole,
// so "x-gzip" does not count, and an empty header accepts nothing.
TEST(DevClusterAnswerCompressionTest, AcceptsGzipOnlyWhenNamedAndNotRefused) {
  const std::pair<const char*, bool> cases[] = {
      {"gzip", true},         {"deflate, gzip;q=0.5", true}, {" gzip ; q=1", true},    {"", false},
      {"br, deflate", false}, {"gzip;q=0", false},           {"gzip; q=0.000", false}, {"x-gzip", false},
  };
  for (const auto& [value, accepted] : cases) EXPECT_EQ(AcceptsGzip(value), accepted) << value;
}

// The aggregated form needs the JSON type, the discovery group, the list kind and a known version
// all in one entry. Each of the last four cases spoils one of these and gets no version.
TEST(DevClusterDiscoveryTest, AcceptHeaderChoosesTheAggregatedForm) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"application/json;g=apidiscovery.k8s.io;v=v2;as=APIGroupDiscoveryList,application/json", "v2"},
      {"application/json;g=apidiscovery.k8s.io;v=v2beta1;as=APIGroupDiscoveryList,application/json", "v2beta1"},
      // The first form asked for wins; parameters in any order, with blanks.
      {"application/json ; as=APIGroupDiscoveryList; v=v2beta1 ;g=apidiscovery.k8s.io, "
       "application/json;g=apidiscovery.k8s.io;v=v2;as=APIGroupDiscoveryList",
       "v2beta1"},
      {"application/json", std::nullopt},
      {"application/json, */*", std::nullopt},
      {"", std::nullopt},
      {"application/json;g=apidiscovery.k8s.io;v=v3;as=APIGroupDiscoveryList", std::nullopt},
      {"application/json;g=other.io;v=v2;as=APIGroupDiscoveryList", std::nullopt},
      {"application/yaml;g=apidiscovery.k8s.io;v=v2;as=APIGroupDiscoveryList", std::nullopt},
      {"application/json;g=apidiscovery.k8s.io;v=v2", std::nullopt},
  };
  for (const auto& [accept, version] : cases) EXPECT_EQ(AggregatedDiscoveryVersion(accept), version) << accept;
}

}  // namespace
}  // namespace orx::devcluster
