// The shared mapping reader and repeated-key finder: which fault is reported under each family's
// rules, how keys match, how null items of record lists count.
#include "platform/yaml/mapping_reader.h"

#include <gtest/gtest.h>

#include "platform/yaml/parse.h"
#include "platform/yaml/repeated_key.h"

namespace orx::yaml {
namespace {

std::string Worded(const Node& value, const std::string& path, std::string_view wanted, std::string_view found) {
  return PositionPrefix(value) + path + " wants " + std::string(wanted) + ", has " + std::string(found);
}

// Falls back to an empty node, which has kind null, so that callers can dereference the result
// even when the text did not parse.
NodePtr Tree(std::string_view text) {
  auto document = Parse(text);
  EXPECT_TRUE(document.has_value()) << text;
  return document && document->root ? NodePtr(document->root) : std::make_shared<const Node>();
}

// Reads members in an order other than the document's, so that the two rules disagree.
std::string FirstFault(std::string_view text, ReadRules rules) {
  // Set here for every case, since the reader calls wrong_kind without testing it for null.
  rules.wrong_kind = Worded;
  NodePtr root = Tree(text);
  MappingReader r(*root, "", rules);
  std::string a, b;
  r.Text("a", &a);
  r.Record("c", [](MappingReader& c) {
    std::string d;
    c.Text("d", &d);
  });
  r.Text("b", &b);
  return r.status() ? "" : r.status().error().message();
}

TEST(MappingReader, ReportsTheFaultReadFirstOrTheOneEarliestInTheDocument) {
  // The keys stand at indexes 0 (b), 2 (c) and 4 (a) but are read as a, c, b. Under the default
  // rules the fault in a is kept at 0 and ends the reading. Under first_in_document it is kept at
  // 4, then gives way to c.d at 2 and at last to b at 0.
  const char* text = "b: [x]\nc: {d: {}}\na: [y]\n";
  EXPECT_EQ(FirstFault(text, {}), "line 3, column 4: a wants a text, has a sequence");
  EXPECT_EQ(FirstFault(text, {.first_in_document = true}), "line 1, column 4: b wants a text, has a sequence");
  EXPECT_EQ(FirstFault("a: [y]\nc: {d: {}}\n", {.first_in_document = true}),
            "line 1, column 4: a wants a text, has a sequence");
  // The nested fault in d is charged to c, at index 0 of the root, and so replaces the one already
  // kept for a at index 2.
  EXPECT_EQ(FirstFault("c: {d: {}}\na: [y]\n", {.first_in_document = true}),
            "line 1, column 8: c.d wants a text, has a mapping");
  EXPECT_EQ(FirstFault("b: [x]\n", {.words = KindWords::kPlain}), "line 1, column 4: b wants a text, has a list");
}

TEST(MappingReader, MatchesKeysExactlyOrWithoutRegardToCase) {
  // "Server" matches "server" only when case is folded, while the null under "name" matches in
  // both rounds and must still leave "kept" alone.
  NodePtr root = Tree("Server: x\nname: ~\n");
  for (bool fold_case : {false, true}) {
    MappingReader r(*root, "", {.fold_case = fold_case, .wrong_kind = Worded});
    std::string server, name = "kept";
    r.Text("server", &server);
    r.Text("name", &name);
    EXPECT_EQ(server, fold_case ? "x" : "") << fold_case;
    EXPECT_EQ(name, "kept") << "null leaves the field as it is";
  }
}

TEST(MappingReader, ListsOfRecordsSkipOrRefuseNullItems) {
  // The null is the second item of the list, hence index 1 and column 17 in the expected message.
  NodePtr root = Tree("items: [{n: a}, ~, {n: b}]\nbad: [{n: a}, 3]\n");
  for (bool skip : {false, true}) {
    MappingReader r(*root, "top", {.skip_null_records = skip, .wrong_kind = Worded});
    std::vector<std::string> names;
    // emplace_back adds an entry for each record that is read, so the names also show which items
    // reached the callback.
    r.Records("items", [&](MappingReader& item) { item.Text("n", &names.emplace_back()); });
    if (skip) {
      EXPECT_TRUE(r.status().has_value());
      EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    } else {
      EXPECT_EQ(r.status().error().message(), "line 1, column 17: top.items[1] wants a mapping, has null");
    }
  }
  // Skipping covers null items alone: the scalar 3 is still a fault, and its path has no leading
  // "top." because the root's path is empty here.
  MappingReader r(*root, "", {.skip_null_records = true, .wrong_kind = Worded});
  r.Records("bad", [](MappingReader&) {});
  EXPECT_EQ(r.status().error().message(), "line 2, column 15: bad[1] wants a mapping, has a scalar");
}

TEST(RepeatedKey, FindsTheFirstRepeatInTheTreeUnderEitherRule) {
  struct Case {
    const char* text;
    bool fold_case;
    int line;  // of the repeat; 0 for none
    int first_line;
  } cases[] = {
      {"a: 1\nb: 2\n", true, 0, 0},
      {"a: 1\nA: 2\n", false, 0, 0},
      {"a: 1\nA: 2\n", true, 2, 1},
      {"x:\n  - {k: 1}\n  - k: 1\n    k: 2\n", false, 4, 3},
      // Keys that a merge key brings in give way to the mapping's own.
      {"base: &b {k: 1}\nuse: {<<: *b, k: 2}\n", false, 0, 0},
  };
  for (const auto& c : cases) {
    NodePtr root = Tree(c.text);
    auto repeated = FindRepeatedKey(*root, c.fold_case);
    ASSERT_EQ(repeated.has_value(), c.line != 0) << c.text;
    if (!repeated) continue;
    EXPECT_EQ(repeated->key->line, c.line) << c.text;
    EXPECT_EQ(repeated->first->line, c.first_line) << c.text;
  }
}

}  // namespace
}  // namespace orx::yaml
