// The JSON record reader and writer through one member list: which fault a reading keeps under
// each family's rules, how members of each kind read, and what writing leaves out.
#include "platform/text/json_record.h"

#include <gtest/gtest.h>

#include "platform/text/json.h"

namespace orx::text {
namespace {

using Json = nlohmann::ordered_json;

struct Child {
  std::string name;
};

// C is deduced as Child when reading and const Child when writing, so one list serves both.
template <class Form, class C>
void ChildMembers(Form& f, C& child) {
  f.String("name", &child.name);
}
// ReadJson and WriteJson must stay in Child's namespace, since the reader and writer templates
// find them by the argument's type.
void ReadJson(JsonRecordReader& r, Child* out) { ChildMembers(r, *out); }
void WriteJson(JsonRecordWriter& w, const Child& in) { ChildMembers(w, in); }

// A member of every kind, read in this order.
struct Probe {
  std::string s;
  std::int32_t n = 0;
  std::optional<std::int64_t> big;
  std::optional<bool> b;
  std::optional<TimePoint> t;
  std::optional<Json> o;
  std::vector<Json> arr;
  std::optional<Child> child;
  // Unset and empty differ on writing: unset gives null under kWritten, an empty vector gives [].
  std::optional<std::vector<Child>> kids;
};

// The order of these calls decides which fault is met first and the key order of the output. kFull
// lists its members in the same order, because the round trip below compares text.
template <class Form, class P>
void ProbeMembers(Form& f, P& p) {
  f.String("s", &p.s, WhenEmpty::kWritten);
  f.Int32("n", &p.n);
  f.OptionalInt64("big", &p.big);
  f.OptionalBool("b", &p.b);
  f.Time("t", &p.t, WhenEmpty::kWritten);
  f.OpaqueObject("o", &p.o);
  f.OpaqueObjectArray("arr", &p.arr);
  f.OptionalRecord("child", &p.child);
  f.OptionalRecords("kids", &p.kids, WhenEmpty::kWritten);
}
void ReadJson(JsonRecordReader& r, Probe* out) { ProbeMembers(r, *out); }
void WriteJson(JsonRecordWriter& w, const Probe& in) { ProbeMembers(w, in); }

// Stands for a family of documents with its own wording; it leaves out what was found.
std::string MustBe(const std::string& path, std::string_view wanted, std::string_view) {
  return path + " must be " + std::string(wanted);
}

// Holds the lowest 32-bit and highest 64-bit integers and a set false, values that a careless
// range or emptiness test would lose. It has no spaces, as it must equal the compact output byte
// for byte.
constexpr const char* kFull =
    R"({"s":"x","n":-2147483648,"big":9223372036854775807,"b":false,"t":"2025-01-02T03:04:05Z",)"
    R"("o":{"k":[1]},"arr":[{},{"a":null}],"child":{"name":"c"},"kids":[{"name":"a"},{"name":"b"}]})";

TEST(JsonRecordReader, KeepsTheFirstFaultWordedByTheRules) {
  using Kind = JsonFault::Kind;
  struct Case {
    const char* doc;
    JsonReadRules rules;
    const char* want;  // "" when the reading succeeds
    // Compared only for cases that expect a fault, so the successful ones can leave the default.
    Kind kind = Kind::kWrongKind;
  };
  // 2147483648 is one above the 32-bit maximum, and 18446744073709551615 is above the 64-bit
  // signed one. Under absent_is_fault an empty string still counts as present: {"s":""} gets past
  // s and fails at n, the next member read.
  const Case cases[] = {
      {kFull, {}, ""},
      {R"({"s":null,"n":null,"t":null,"kids":null,"future":[{"x":1}]})", {}, ""},
      {"null", {}, ""},
      {"[]", {}, "p: expected an object, found an array"},
      {R"({"s":1})", {}, "p.s: expected a string, found a number"},
      {R"({"n":21.0})", {}, "p.n: expected a 32-bit integer, found a number"},
      {R"({"n":2147483648})", {}, "p.n: expected a 32-bit integer, found a number"},
      {R"({"big":18446744073709551615})", {}, "p.big: expected a 64-bit integer, found a number"},
      {R"({"b":"yes"})", {}, "p.b: expected a boolean, found a string"},
      {R"({"t":1700000000})", {}, "p.t: expected an RFC 3339 time string, found a number"},
      {R"({"t":"soon"})", {}, "p.t: parsing time \"soon\" as RFC 3339: ", Kind::kBadValue},
      {R"({"o":[]})", {}, "p.o: expected an object, found an array"},
      {R"({"arr":[{},3]})", {}, "p.arr[1]: expected an object, found a number"},
      {R"({"child":"c"})", {}, "p.child: expected an object, found a string"},
      {R"({"kids":[{"name":"a"},{"name":5}]})", {}, "p.kids[1].name: expected a string, found a number"},
      // Read first, not first in the document.
      {R"({"kids":{},"s":true})", {}, "p.s: expected a string, found a boolean"},
      {R"({"s":1})", {.wrong_kind = MustBe}, "p.s must be a string"},
      {"[]", {.wrong_kind = MustBe}, "p must be an object"},
      // Of the wrong kind and absent: read as empty, or a fault.
      {R"({"s":1,"n":"2","kids":{},"child":[]})", {.wrong_kind_is_absent = true}, ""},
      {"[]", {.wrong_kind_is_absent = true}, ""},
      {R"({"t":"soon"})", {.wrong_kind_is_absent = true}, "p.t: parsing time \"soon\" as RFC 3339: ", Kind::kBadValue},
      {R"({"s":""})", {.absent_is_fault = true}, "p.n: not set", Kind::kAbsent},
      {R"({"s":null})", {.absent_is_fault = true}, "p.s: not set", Kind::kAbsent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc);
    // The reader keeps a pointer into doc, so the document needs a name and must outlive r.
    const Json doc = Json::parse(c.doc);
    JsonRecordReader r(doc, "p", c.rules);
    Probe probe;
    ReadJson(r, &probe);
    if (*c.want == '\0') {
      EXPECT_TRUE(r.ok()) << r.status().error().message();
      EXPECT_FALSE(r.fault().has_value());
      continue;
    }
    ASSERT_FALSE(r.ok());
    // Only the start is compared, since the text of a time fault goes on after the expected
    // prefix.
    EXPECT_TRUE(r.status().error().message().starts_with(c.want)) << r.status().error().message();
    ASSERT_TRUE(r.fault().has_value());
    EXPECT_EQ(r.fault()->kind, c.kind);
    // find_first_of stops at either a colon or a space, so the path is cut out of both wordings:
    // "p.s: expected a string" and "p.s must be a string" both give "p.s".
    EXPECT_EQ(r.fault()->path, std::string(c.want).substr(0, std::string(c.want).find_first_of(": ")));
  }
}

TEST(JsonRecordReader, EveryCallClearsItsFieldAndReadsEachKind) {
  // Every field starts out set, so one that a read failed to clear would show in the output. kids
  // starts as a set but empty list, which has to become unset and not merely stay empty.
  Probe probe{"old", 7, 1, true, TimePoint{}, Json::object(), {Json::object()}, Child{"old"}, std::vector<Child>{}};
  const Json nothing = Json::object(), full_doc = Json::parse(kFull);
  JsonRecordReader empty(nothing, "");
  ReadJson(empty, &probe);
  ASSERT_TRUE(empty.ok());
  // Only the three kWritten members appear; n is back at 0 and is left out along with the unset
  // ones.
  EXPECT_EQ(JsonCompact(JsonRecordWriter::Of(probe)), R"({"s":"","t":null,"kids":null})");

  JsonRecordReader full(full_doc, "");
  ReadJson(full, &probe);
  ASSERT_TRUE(full.ok()) << full.status().error().message();
  EXPECT_EQ(probe.n, -2147483648);
  EXPECT_EQ(probe.big, 9223372036854775807);
  EXPECT_EQ(probe.b, false) << "set, so written though false";
  ASSERT_EQ(probe.kids->size(), 2u);
  EXPECT_EQ((*probe.kids)[1].name, "b");
  // Reading and then writing gives back the same text, so no member changes value, order or
  // presence on the way.
  EXPECT_EQ(JsonCompact(JsonRecordWriter::Of(probe)), kFull);
}

TEST(JsonRecordReader, ListsOfStringsAndLambdaRecordsForDocumentsWithoutRecordTypes) {
  auto doc = Json::parse(R"({"groups":[{"name":"a","verbs":["get","list"]},{"name":"b","verbs":["get",7]}]})");
  JsonRecordReader r(doc, "");
  // verbs is shared by both groups, and Strings clears it on each call. In the second group "get"
  // is added, then 7 fails and the list is emptied again. The name "b" stays because it was read
  // before the fault.
  std::vector<std::string> names, verbs;
  r.Records("groups", [&](JsonRecordReader& g) {
    g.String("name", &names.emplace_back());
    g.Strings("verbs", &verbs);
  });
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(verbs.empty()) << "a fault leaves nothing half read";
  // The path grows with each reader: Records names the item "groups[1]", Path adds ".verbs", and
  // Strings adds "[1]" for the item that failed.
  EXPECT_EQ(r.status().error().message(), "groups[1].verbs[1]: expected a string, found a number");
  EXPECT_EQ(r.Find("groups"), nullptr) << "nothing more is read after a fault";
}

}  // namespace
}  // namespace orx::text
