// Command-line parsing of a flag set.
#include <optional>
#include <ostream>

#include "platform/cli/flags.h"
#include "platform/text/quote.h"

namespace orx::cli {
namespace {

// Gives "--name", or "-n, --name" when there is a shorthand, so an error names both forms
// whichever one was typed.
std::string DisplayName(const Flag& flag) {
  if (flag.shorthand.empty()) return "--" + flag.name;
  return "-" + flag.shorthand + ", --" + flag.name;
}

// A shorthand character as the messages show it: 'x'.
std::string QuoteChar(char c) {
  // A byte above 0x7f fails this test whether char is signed or not, and ends up in the hex form
  // below, so 0xe9 shows as '\xe9'.
  if (c >= 0x20 && c < 0x7f && c != '\'' && c != '\\') return std::string("'") + c + "'";
  if (c == '\'') return "'\\''";
  if (c == '\\') return "'\\\\'";
  static constexpr char kHexDigits[] = "0123456789abcdef";
  // The unsigned form keeps both table indexes within 0 to 15; shifting a negative char would give
  // a negative index.
  const auto byte = static_cast<unsigned char>(c);
  return std::string("'\\x") + kHexDigits[byte >> 4] + kHexDigits[byte & 15] + "'";
}

// Walks the words once. next_ is shared by the methods and points at the first word not yet used,
// so whichever method needs a value takes it from there and the main loop skips it.
class Parser {
 public:
  Parser(const FlagSet& set, const std::vector<std::string>& words, std::ostream* warnings)
      : set_(set), words_(words), warnings_(warnings) {}

  errors::Result<std::vector<std::string>> Run() {
    while (next_ < words_.size()) {
      const std::string& word = words_[next_++];
      // A lone "-" and an empty word count as positional arguments.
      if (word.size() < 2 || word[0] != '-') {
        positional_.push_back(word);
      } else if (word == "--") {
        // next_ is already past the "--", so the marker itself is dropped and the rest is kept
        // unread, even words that look like flags.
        positional_.insert(positional_.end(), words_.begin() + static_cast<long>(next_), words_.end());
        break;
      } else if (word[1] == '-') {
        if (auto s = Long(word); !s) return errors::Fail(s.error());
      } else {
        if (auto s = Shorts(word); !s) return errors::Fail(s.error());
      }
    }
    return positional_;
  }

 private:
  errors::Status Long(const std::string& word) {
    std::string name = word.substr(2);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return errors::Fail("bad flag syntax: " + word);
    }
    std::optional<std::string> value;
    // Only the first '=' splits: "--name=a=b" gives the value "a=b". "--name=" gives an empty
    // value, which differs from no value and does not take the next word.
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    Flag* flag = set_.Lookup(name);
    if (flag == nullptr) return errors::Fail("unknown flag: --" + name);
    if (!value) {
      // A boolean never takes the next word, so in "--flag false" the "false" stays a positional
      // argument.
      if (flag->value->IsBoolFlag()) {
        value = "true";
      } else if (next_ < words_.size()) {
        // The next word is taken whatever it looks like, even if it starts with a dash.
        value = words_[next_++];
      } else {
        return errors::Fail("flag needs an argument: " + word);
      }
    }
    return Set(*flag, *value);
  }

  // "-abc": several shorthands in one word; a flag that takes a value takes the rest of the
  // word, or the next word when it stands last.
  errors::Status Shorts(const std::string& word) {
    std::string rest = word.substr(1);
    while (!rest.empty()) {
      const char c = rest[0];
      Flag* flag = set_.ShorthandLookup(std::string(1, c));
      if (flag == nullptr) {
        return errors::Fail("unknown shorthand flag: " + QuoteChar(c) + " in -" + rest);
      }
      std::string value;
      std::string after;
      if (rest.size() > 2 && rest[1] == '=') {
        value = rest.substr(2);
      } else if (flag->value->IsBoolFlag()) {
        value = "true";
        // Only a boolean leaves something for another round. With a boolean a and an int32 b,
        // "-ab5" sets a to true, goes on with "b5" and sets b to 5.
        after = rest.substr(1);
      } else if (rest.size() > 1) {
        value = rest.substr(1);
      } else if (next_ < words_.size()) {
        value = words_[next_++];
      } else {
        return errors::Fail("flag needs an argument: " + QuoteChar(c) + " in -" + rest);
      }
      if (auto s = Set(*flag, value); !s) return s;
      rest = after;
    }
    return {};
  }

  errors::Status Set(Flag& flag, const std::string& value) {
    // The value is stored before the flag is marked as changed, so a refused text neither marks it
    // nor warns. Flags set by earlier words keep their new values when parsing fails here.
    if (auto s = flag.value->Set(value); !s) {
      return errors::Fail("invalid argument " + text::Quote(value) + " for " + text::Quote(DisplayName(flag)) +
                          " flag: " + s.error().message());
    }
    flag.changed = true;
    if (!flag.deprecated.empty() && warnings_ != nullptr) {
      *warnings_ << "Flag --" << flag.name << " has been deprecated, " << flag.deprecated << "\n";
    }
    return {};
  }

  const FlagSet& set_;
  const std::vector<std::string>& words_;
  std::ostream* warnings_;
  std::size_t next_ = 0;
  std::vector<std::string> positional_;
};

}  // namespace

errors::Result<std::vector<std::string>> FlagSet::Parse(const std::vector<std::string>& words, std::ostream* warnings) {
  return Parser(*this, words, warnings).Run();
}

}  // namespace orx::cli
