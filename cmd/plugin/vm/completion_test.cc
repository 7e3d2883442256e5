// Completion's reading of list answers: what becomes a candidate, and what ends the reading.
#include "cmd/plugin/vm/completion.h"

#include <gmock/gmock.h>

#include "platform/net/dns_name.h"

namespace orx::vm {
namespace {

bool IsObjectName(const std::string& name) { return net::IsDns1123Subdomain(name); }

std::string Item(const std::string& name, const std::string& power_state) {
  return R"({"metadata":{"name":")" + name + R"("},"spec":{"powerState":")" + power_state + R"("}})";
}

CandidateQuery Machines(std::string prefix = "") {
  return {.prefix = std::move(prefix),
          .valid = IsObjectName,
          .description = std::pair{"spec", "powerState"},
          .max_candidates = 0,
          .deadline = std::chrono::steady_clock::time_point::max()};
}

TEST(ListCandidates, NamesWithTheirDescriptions) {
  const struct {
    std::string body;
    std::string prefix;
    std::vector<std::string> want;
  } cases[] = {
      {R"({"kind":"VirtualMachineList","items":[)" + Item("web-1", "PoweredOn") + "," + Item("db-1", "PoweredOff") +
           "]}",
       "",
       {"web-1\tPoweredOn", "db-1\tPoweredOff"}},
      {R"({"items":[)" + Item("web-1", "On") + "," + Item("db-1", "On") + "]}", "we", {"web-1\tOn"}},
      // Only object names, and only the item's own metadata.name and spec.powerState.
      {R"({"items":[)" + Item("$(touch x)", "On") + "," + Item("Web-1", "On") +
           R"(,{"metadata":{"name":"a"},"spec":{"template":{"metadata":{"name":"b"}},"powerState":"On"}},)"
           R"({"metadata":{"labels":{"name":"c"}},"spec":{"powerState":"On"}},)"
           R"({"metadata":{"name":"d"}},{"metadata":{"name":"e"},"spec":{"powerState":7}},)"
           R"({"metadata":{"name":["f"]}},"g",{"metadata":"h"}]})",
       "",
       {"a\tOn", "d", "e"}},
      // Outside text: controls escaped, the tab that ends the value never inside the description,
      // and at most 64 bytes, cut between code points.
      {R"({"items":[)" + Item("a", R"(\u001b]0;x\u0007\tOn)") + "," + Item("b", std::string(70, 'x')) + "," +
           Item("c", std::string(63, 'x') + "\xc3\xa9") + "]}",
       "",
       {"a\t\\x1b]0;x\\a On", "b\t" + std::string(64, 'x'), "c\t" + std::string(63, 'x')}},
      {R"({"items":[]})", "", {}},
      {R"({"kind":"Status","items":{"metadata":{"name":"a"}}})", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto got = ListCandidates(c.body, Machines(c.prefix));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.want);
  }
}

TEST(ListCandidates, NamesAloneWithoutADescription) {
  CandidateQuery query{.prefix = "p", .valid = IsObjectName, .description = std::nullopt};
  auto got = ListCandidates(R"({"items":[)" + Item("prod", "On") + "," + Item("dev", "On") + "]}", query);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, std::vector<std::string>{"prod"});
}

TEST(ListCandidates, ReadingEndsAtTheCountAtTheDeadlineAndAtBrokenJson) {
  std::string many = R"({"items":[)";
  for (int i = 0; i < 5000; ++i) many += (i ? "," : "") + Item("m-" + std::to_string(i), "On");
  many += "]}";
  // The count keeps what was read; a list that is cut off or is no JSON gives nothing.
  CandidateQuery counted = Machines();
  counted.max_candidates = 3;
  EXPECT_EQ(ListCandidates(many, counted), (std::vector<std::string>{"m-0\tOn", "m-1\tOn", "m-2\tOn"}));
  CandidateQuery late = Machines();
  late.deadline = std::chrono::steady_clock::now();
  EXPECT_EQ(ListCandidates(many, late), std::nullopt);
  EXPECT_EQ(ListCandidates(many.substr(0, many.size() / 2), Machines()), std::nullopt);
  EXPECT_EQ(ListCandidates("<html>", Machines()), std::nullopt);
  // Nesting costs no memory per level.
  EXPECT_EQ(
      ListCandidates(R"({"items":[)" + std::string(1'000'000, '[') + std::string(1'000'000, ']') + "]}", Machines()),
      std::vector<std::string>{});
}

}  // namespace
}  // namespace orx::vm
