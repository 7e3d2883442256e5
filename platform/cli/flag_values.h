// The typed storages behind flags: bool, int32, string, string slice and string array. Each writes to the
// caller's variable, or to storage of its own when given none, and starts at the default.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cli/flags.h"

namespace orx::cli {

class BoolValue : public FlagValue {
 public:
  BoolValue(bool* target, bool def);
  std::string Type() const override { return "bool"; }
  std::string String() const override;
  errors::Status Set(const std::string& text) override;
  bool IsBoolFlag() const override { return true; }

 private:
  std::shared_ptr<bool> own_;
  bool* target_;
};

class Int32Value : public FlagValue {
 public:
  Int32Value(std::int32_t* target, std::int32_t def);
  std::string Type() const override { return "int32"; }
  std::string String() const override;
  errors::Status Set(const std::string& text) override;

 private:
  std::shared_ptr<std::int32_t> own_;
  std::int32_t* target_;
};

class StringValue : public FlagValue {
 public:
  StringValue(std::string* target, std::string def);
  std::string Type() const override { return "string"; }
  std::string String() const override { return *target_; }
  errors::Status Set(const std::string& text) override;

 private:
  std::shared_ptr<std::string> own_;
  std::string* target_;
};

// The first Set replaces the default; later ones append, so "--tag a,b --tag c" gives [a b c].
// A value is a comma-separated list in which a field may be double-quoted to hold commas.
class StringSliceValue : public FlagValue {
 public:
  StringSliceValue(std::vector<std::string>* target, std::vector<std::string> def);
  std::string Type() const override { return "stringSlice"; }
  // "[a,b]", fields quoted as in the input form when they need it.
  std::string String() const override;
  errors::Status Set(const std::string& text) override;
  const std::vector<std::string>& Values() const { return *target_; }

 private:
  std::shared_ptr<std::vector<std::string>> own_;
  std::vector<std::string>* target_;
  bool set_once_ = false;
};

// Each value is one element, commas and all: "--group a,b --group c" gives ["a,b" c]. The first
// Set replaces the default.
class StringArrayValue : public FlagValue {
 public:
  StringArrayValue(std::vector<std::string>* target, std::vector<std::string> def);
  std::string Type() const override { return "stringArray"; }
  // "[a,b]": the elements joined by commas, as they are.
  std::string String() const override;
  errors::Status Set(const std::string& text) override;

 private:
  std::shared_ptr<std::vector<std::string>> own_;
  std::vector<std::string>* target_;
  bool set_once_ = false;
};

}  // namespace orx::cli
