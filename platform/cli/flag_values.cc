/*
 * Turns flag text into typed values and back. Each constructor picks the variable to write through
 * OwnOr and puts the default there at once; Set then parses into that same variable and String
 * reads it, so a change the caller makes directly shows up as well. A text that does not parse
 * leaves the old value in place. The two list types also remember whether Set has succeeded
 * before, which tells the default from given values.
 */
#include "platform/cli/flag_values.h"

#include <charconv>
#include <limits>

#include "platform/text/boolean.h"
#include "platform/text/unicode.h"

namespace orx::cli {
namespace {

// The constructors call this while initializing target_, and it fills own_. That needs own_ to be
// declared before target_ in each class, so that it is already constructed.
template <class T>
T* OwnOr(T* target, std::shared_ptr<T>& own) {
  if (target != nullptr) return target;
  own = std::make_shared<T>();
  return own.get();
}

// Splits one comma-separated line; a field that starts with a double quote runs to the closing
// quote, and "" inside it stands for one quote.
errors::Result<std::vector<std::string>> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  // Empty text means no fields, not one empty field.
  if (text.empty()) return fields;
  std::size_t i = 0;
  while (true) {
    std::string field;
    if (i < text.size() && text[i] == '"') {
      ++i;
      while (true) {
        if (i >= text.size()) return errors::Fail("unterminated quoted field");
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
      // After the closing quote only a comma or the end may follow: "a,b",c gives the fields a,b
      // and c, whereas "a"b is refused.
      if (i < text.size() && text[i] != ',') return errors::Fail("text after a quoted field");
    } else {
      while (i < text.size() && text[i] != ',') {
        if (text[i] == '"') return errors::Fail("quote inside an unquoted field");
        field += text[i++];
      }
    }
    fields.push_back(std::move(field));
    if (i >= text.size()) break;
    // A comma at the end leads to one more round with nothing left to read, so "a," gives "a" and
    // an empty field.
    ++i;  // the comma
  }
  return fields;
}

bool FieldNeedsQuotes(const std::string& field) {
  if (field.empty()) return false;
  if (field.find_first_of(",\"\r\n") != std::string::npos) return true;
  char32_t first = 0;
  // The first character is decoded as a whole, so a leading space outside ASCII asks for quotes
  // too.
  return text::DecodeUtf8(field, 0, &first) > 0 && text::IsSpace(first);
}

std::string QuoteField(const std::string& field) {
  if (!FieldNeedsQuotes(field)) return field;
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

BoolValue::BoolValue(bool* target, bool def) : target_(OwnOr(target, own_)) { *target_ = def; }

std::string BoolValue::String() const { return *target_ ? "true" : "false"; }

errors::Status BoolValue::Set(const std::string& text) {
  auto v = text::ParseBool(text);
  if (!v) return errors::Fail("not a boolean");
  *target_ = *v;
  return {};
}

Int32Value::Int32Value(std::int32_t* target, std::int32_t def) : target_(OwnOr(target, own_)) { *target_ = def; }

std::string Int32Value::String() const { return std::to_string(*target_); }

errors::Status Int32Value::Set(const std::string& text) {
  // Decimal only: a leading zero must not turn a level into an octal number.
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // One sign has been removed by now, so a bare "-" and a double sign such as "+-5" both fail
  // here.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return errors::Fail("not a number");
  }
  std::int64_t magnitude = 0;
  for (char c : digits) {
    magnitude = magnitude * 10 + (c - '0');
    // The bound is one above the int32 maximum because the minimum has that magnitude:
    // "-2147483648" must pass, and "2147483648" is caught by the check after the loop. Testing at
    // each digit keeps the int64 from overflowing on long input.
    if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
      return errors::Fail("value out of range");
    }
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min()) {
    return errors::Fail("value out of range");
  }
  *target_ = static_cast<std::int32_t>(value);
  return {};
}

StringValue::StringValue(std::string* target, std::string def) : target_(OwnOr(target, own_)) {
  *target_ = std::move(def);
}

errors::Status StringValue::Set(const std::string& text) {
  *target_ = text;
  return {};
}

StringSliceValue::StringSliceValue(std::vector<std::string>* target, std::vector<std::string> def)
    : target_(OwnOr(target, own_)) {
  *target_ = std::move(def);
}

std::string StringSliceValue::String() const {
  std::string out = "[";
  for (std::size_t i = 0; i < target_->size(); ++i) {
    if (i > 0) out += ',';
    out += QuoteField((*target_)[i]);
  }
  return out + "]";
}

errors::Status StringSliceValue::Set(const std::string& text) {
  auto fields = SplitFields(text);
  if (!fields) return errors::Fail(fields.error());
  // The text has been split successfully by now, so bad input neither drops the default nor uses
  // up the first Set. Empty text has no fields but still clears the default.
  if (!set_once_) target_->clear();
  set_once_ = true;
  target_->insert(target_->end(), fields->begin(), fields->end());
  return {};
}

StringArrayValue::StringArrayValue(std::vector<std::string>* target, std::vector<std::string> def)
    : target_(OwnOr(target, own_)) {
  *target_ = std::move(def);
}

std::string StringArrayValue::String() const {
  std::string out = "[";
  for (std::size_t i = 0; i < target_->size(); ++i) out += (i > 0 ? "," : "") + (*target_)[i];
  return out + "]";
}

errors::Status StringArrayValue::Set(const std::string& text) {
  if (!set_once_) target_->clear();
  set_once_ = true;
  // Empty text adds an empty element here, unlike in a slice, where it adds nothing.
  target_->push_back(text);
  return {};
}

}  // namespace orx::cli
