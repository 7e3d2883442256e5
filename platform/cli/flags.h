// Typed command-line flags, parsed as people expect from Kubernetes-style tools:
// --name value, --name=value, -n value, -nvalue, --flag / --flag=false for booleans, -abc for
// several boolean shorthands, "--" ends the flags.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors/error.h"

namespace orx::cli {

// The storage behind one flag.
class FlagValue {
 public:
  virtual ~FlagValue() = default;
  // "bool", "int32", "string", "stringSlice", ...
  virtual std::string Type() const = 0;
  virtual std::string String() const = 0;
  // Parses and stores; the error is the reason alone (e.g. "value out of range").
  virtual errors::Status Set(const std::string& text) = 0;
  // Booleans take no argument: "--flag" alone means "--flag=true".
  virtual bool IsBoolFlag() const { return false; }
};

struct Flag;

// One available flag as listings show it: "-d", "--docs-dir", "string" and the usage text with
// the default appended when it is not the type's zero value.
struct FlagListing {
  std::string shorthand;  // one character, or empty
  std::string name;
  std::string value_name;  // empty for booleans
  std::string text;
};

struct Flag {
  std::string name;
  std::string shorthand;  // one character, or empty
  std::string usage;
  std::shared_ptr<FlagValue> value;
  std::string default_value;  // the text form of the default
  bool hidden = false;
  bool changed = false;                                         // set by parsing
  std::string deprecated;                                       // non-empty: parsing warns with this text
  std::map<std::string, std::vector<std::string>> annotations;  // e.g. "no-lint"
  // The candidates for a partly typed value ("value" or "value\tdescription"). Set, it also
  // keeps the shell from offering file names for the value.
  std::function<std::vector<std::string>(const std::string& to_complete)> complete_value;
};

class FlagSet {
 public:
  // Define typed flags stored in the caller's variable; the variable gets the default at once.
  // A null target makes the flag keep its value itself. Defining a name again replaces the
  // earlier flag of that name.
  Flag& BoolVar(bool* target, const std::string& name, const std::string& shorthand, bool def,
                const std::string& usage);
  Flag& Int32Var(std::int32_t* target, const std::string& name, const std::string& shorthand, std::int32_t def,
                 const std::string& usage);
  Flag& StringVar(std::string* target, const std::string& name, const std::string& shorthand, const std::string& def,
                  const std::string& usage);
  Flag& StringSliceVar(std::vector<std::string>* target, const std::string& name, const std::string& shorthand,
                       const std::vector<std::string>& def, const std::string& usage);
  Flag& StringArrayVar(std::vector<std::string>* target, const std::string& name, const std::string& shorthand,
                       const std::vector<std::string>& def, const std::string& usage);
  // Adds a flag that already exists elsewhere (the same Flag object is shared). A set keeps the
  // first flag of a name: adding another flag of a taken name does nothing.
  void AddFlag(std::shared_ptr<Flag> flag);
  // Adds every flag of the other set whose name is not taken here.
  void AddFlagSet(const FlagSet& other);

  Flag* Lookup(const std::string& name) const;
  Flag* ShorthandLookup(const std::string& shorthand) const;
  std::shared_ptr<Flag> LookupShared(const std::string& name) const;
  bool HasFlags() const { return !flags_.empty(); }
  // True when at least one flag is not hidden.
  bool HasAvailableFlags() const;
  // All flags in name order.
  std::vector<std::shared_ptr<Flag>> Sorted() const;

  // Reads a typed value by name; errors when the flag is missing or of another type
  // ("flag accessed but not defined: x", "trying to get int32 value of flag of type string").
  errors::Result<std::int32_t> GetInt32(const std::string& name) const;
  errors::Result<bool> GetBool(const std::string& name) const;
  errors::Result<std::string> GetString(const std::string& name) const;
  errors::Result<std::vector<std::string>> GetStringSlice(const std::string& name) const;

  // Parses the words and returns the positional arguments in their order. Flags may stand
  // before, between and after the positional arguments; "--" ends the flags. A deprecated flag
  // that is used writes "Flag --name has been deprecated, <text>" on `warnings` when given.
  errors::Result<std::vector<std::string>> Parse(const std::vector<std::string>& words,
                                                 std::ostream* warnings = nullptr);

  // The available flags in name order, as FlagUsages and the manual pages list them.
  std::vector<FlagListing> Listing() const;

  // One line per available flag, aligned in one column, ending with a newline:
  // "  -d, --docs-dir string   destination for docs output (default \"docs/cli/commands\")".
  std::string FlagUsages() const;

 private:
  std::map<std::string, std::shared_ptr<Flag>> flags_;
};

}  // namespace orx::cli
