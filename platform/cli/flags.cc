/*
 * Holds flags by name and defines, shares, finds, reads and lists them. The typed definers go
 * through Define, and the typed getters go through TypedLookup, which checks the name and the type
 * before a value is read. Sets hold shared pointers, so a flag merged into several sets is one
 * object, and a value parsed through one set is seen through the others. The map keeps names
 * sorted, which gives the listings their order.
 */
#include "platform/cli/flags.h"

#include <algorithm>
#include <charconv>

#include "platform/cli/flag_values.h"
#include "platform/text/quote.h"

namespace orx::cli {
namespace {

// This filters listings only: Lookup still finds a hidden or deprecated flag, so it can still be
// parsed.
bool Available(const Flag& f) { return !f.hidden && f.deprecated.empty(); }

// The word that names a flag's value in the listing; booleans take none.
std::string ValueName(const std::string& type) {
  if (type == "bool") return "";
  if (type == "stringSlice") return "strings";
  return type;
}

// Compares the text form of the default, so the literals must match what each type's String gives
// for its zero value. A type not named here counts as zero when its text is empty.
bool DefaultIsZero(const Flag& f) {
  const std::string type = f.value ? f.value->Type() : "";
  if (type == "bool") return f.default_value == "false";
  if (type == "int32") return f.default_value == "0";
  if (type == "stringSlice" || type == "stringArray") return f.default_value == "[]";
  return f.default_value.empty();
}

// Continuation lines of a usage text line up under its first line.
std::string IndentContinuation(const std::string& text, std::size_t column) {
  std::string out;
  for (char c : text) {
    out += c;
    // The blanks follow the newline, so text of one line comes out unchanged.
    if (c == '\n') out.append(column, ' ');
  }
  return out;
}

// The value object keeps the target pointer, so the caller's variable must outlive the flag.
template <class Value, class T>
Flag& Define(std::map<std::string, std::shared_ptr<Flag>>& flags, T* target, const std::string& name,
             const std::string& shorthand, T def, const std::string& usage) {
  auto flag = std::make_shared<Flag>();
  flag->name = name;
  flag->shorthand = shorthand;
  flag->usage = usage;
  flag->value = std::make_shared<Value>(target, std::move(def));
  // Taken before any parsing, while the value still is the default; read later, it would be
  // whatever was set last.
  flag->default_value = flag->value->String();
  // Replaces a flag of the same name in this set only; another set that shares the earlier object
  // keeps it. A reference returned for the earlier flag is valid only while some owner still holds
  // it.
  flags[name] = flag;
  return *flag;
}

}  // namespace

Flag& FlagSet::BoolVar(bool* target, const std::string& name, const std::string& shorthand, bool def,
                       const std::string& usage) {
  return Define<BoolValue>(flags_, target, name, shorthand, def, usage);
}

Flag& FlagSet::Int32Var(std::int32_t* target, const std::string& name, const std::string& shorthand, std::int32_t def,
                        const std::string& usage) {
  return Define<Int32Value>(flags_, target, name, shorthand, def, usage);
}

Flag& FlagSet::StringVar(std::string* target, const std::string& name, const std::string& shorthand,
                         const std::string& def, const std::string& usage) {
  return Define<StringValue>(flags_, target, name, shorthand, def, usage);
}

Flag& FlagSet::StringSliceVar(std::vector<std::string>* target, const std::string& name, const std::string& shorthand,
                              const std::vector<std::string>& def, const std::string& usage) {
  return Define<StringSliceValue>(flags_, target, name, shorthand, def, usage);
}

Flag& FlagSet::StringArrayVar(std::vector<std::string>* target, const std::string& name, const std::string& shorthand,
                              const std::vector<std::string>& def, const std::string& usage) {
  return Define<StringArrayValue>(flags_, target, name, shorthand, def, usage);
}

void FlagSet::AddFlag(std::shared_ptr<Flag> flag) {
  // The first flag of a name wins here, whereas Define lets the last one win. A set's own flag
  // therefore hides one of the same name that is merged in later.
  if (!flag || !flag->value || flags_.contains(flag->name)) return;  // a flag needs storage
  flags_.emplace(flag->name, std::move(flag));
}

void FlagSet::AddFlagSet(const FlagSet& other) {
  for (const auto& [name, flag] : other.flags_) AddFlag(flag);
}

// The temporary shared pointer ends with this statement, but the set still owns the flag. The raw
// pointer is good only as long as some set keeps it.
Flag* FlagSet::Lookup(const std::string& name) const { return LookupShared(name).get(); }

std::shared_ptr<Flag> FlagSet::LookupShared(const std::string& name) const {
  auto it = flags_.find(name);
  return it == flags_.end() ? nullptr : it->second;
}

Flag* FlagSet::ShorthandLookup(const std::string& shorthand) const {
  // Also turns away the empty string, which would otherwise match the first flag that has no
  // shorthand.
  if (shorthand.size() != 1) return nullptr;
  // Shorthands have no index and are not checked for duplicates; if two flags share one, the first
  // in name order is found.
  for (const auto& [name, flag] : flags_) {
    if (flag->shorthand == shorthand) return flag.get();
  }
  return nullptr;
}

bool FlagSet::HasAvailableFlags() const {
  return std::any_of(flags_.begin(), flags_.end(), [](const auto& entry) { return Available(*entry.second); });
}

std::vector<std::shared_ptr<Flag>> FlagSet::Sorted() const {
  std::vector<std::shared_ptr<Flag>> out;
  for (const auto& [name, flag] : flags_) out.push_back(flag);
  return out;
}

namespace {

errors::Result<Flag*> TypedLookup(const FlagSet& set, const std::string& name, const std::string& type) {
  Flag* flag = set.Lookup(name);
  if (flag == nullptr) return errors::Fail("flag accessed but not defined: " + name);
  // A flag without storage gets an empty type, which matches no type the getters ask for, so they
  // can use value without checking it again.
  const std::string actual = flag->value ? flag->value->Type() : "";
  if (actual != type) {
    return errors::Fail("trying to get " + type + " value of flag of type " + actual);
  }
  return flag;
}

}  // namespace

errors::Result<std::int32_t> FlagSet::GetInt32(const std::string& name) const {
  auto flag = TypedLookup(*this, name, "int32");
  if (!flag) return errors::Fail(flag.error());
  // Reading through the text form works for any FlagValue that calls itself "int32", not just
  // Int32Value.
  const std::string text = (*flag)->value->String();
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both checks are needed: from_chars stops at the first character it cannot use and reports
  // success, so "5x" shows only in the end pointer.
  if (ec != std::errc() || end != text.data() + text.size()) {
    return errors::Fail("flag " + name + " holds no int32 value: " + text);
  }
  return value;
}

errors::Result<bool> FlagSet::GetBool(const std::string& name) const {
  auto flag = TypedLookup(*this, name, "bool");
  if (!flag) return errors::Fail(flag.error());
  return (*flag)->value->String() == "true";
}

errors::Result<std::string> FlagSet::GetString(const std::string& name) const {
  auto flag = TypedLookup(*this, name, "string");
  if (!flag) return errors::Fail(flag.error());
  return (*flag)->value->String();
}

errors::Result<std::vector<std::string>> FlagSet::GetStringSlice(const std::string& name) const {
  auto flag = TypedLookup(*this, name, "stringSlice");
  if (!flag) return errors::Fail(flag.error());
  // The type name alone does not prove the class, as any FlagValue may return it, and Values
  // exists only on StringSliceValue.
  auto* slice = dynamic_cast<const StringSliceValue*>((*flag)->value.get());
  if (slice == nullptr) return errors::Fail("flag " + name + " does not hold a string slice");
  return slice->Values();
}

std::vector<FlagListing> FlagSet::Listing() const {
  std::vector<FlagListing> out;
  for (const auto& [name, flag] : flags_) {
    if (!Available(*flag)) continue;
    FlagListing entry{flag->shorthand, name, ValueName(flag->value ? flag->value->Type() : ""), flag->usage};
    if (!DefaultIsZero(*flag)) {
      // Only plain strings are quoted: a string default docs shows as (default "docs"), an int32
      // default 5 as (default 5).
      const bool quoted = flag->value && flag->value->Type() == "string";
      entry.text += " (default " + (quoted ? text::Quote(flag->default_value) : flag->default_value) + ")";
    }
    out.push_back(std::move(entry));
  }
  return out;
}

// Takes two passes, because the column of the usage texts depends on the widest left part, which
// is known only after all entries are built.
std::string FlagSet::FlagUsages() const {
  struct Line {
    std::string left, right;
  };
  std::vector<Line> lines;
  std::size_t width = 0;
  for (auto& entry : Listing()) {
    Line line;
    // The six blanks stand in for the width of "  -d, ", so long names line up with and without a
    // shorthand.
    line.left = entry.shorthand.empty() ? "      --" + entry.name : "  -" + entry.shorthand + ", --" + entry.name;
    if (!entry.value_name.empty()) line.left += " " + entry.value_name;
    line.right = std::move(entry.text);
    width = std::max(width, line.left.size());
    lines.push_back(std::move(line));
  }
  std::string out;
  for (const auto& line : lines) {
    out += line.left;
    // With "  -d, --docs-dir string" as the widest at 23, "  -h, --help" at 12 gets 11 + 3 = 14
    // blanks and both texts start after 26 characters. Continuation lines are indented by the same
    // 26.
    out.append(width - line.left.size() + 3, ' ');
    out += IndentContinuation(line.right, width + 3);
    out += '\n';
  }
  return out;
}

}  // namespace orx::cli
