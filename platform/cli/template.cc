/*
 * Expands a usage template by copying literal text and putting a function's result in place of
 * each action. EvalTemplate finds where an action ends and looks its name up in the registry;
 * ParseArgs turns the rest into typed arguments, and Call checks them against the function's
 * signature before running it. The first error ends the evaluation and the text built so far is
 * dropped. The registry is one plain map for the whole process, so registering must not overlap
 * with rendering on another thread.
 */
#include "platform/cli/template.h"

#include <cctype>
#include <charconv>
#include <vector>

#include "platform/cli/command.h"
#include "platform/text/unicode.h"
#include "platform/text/words.h"

namespace orx::cli {

namespace {

// Built on first use, so functions can be registered even during static initialisation. The
// built-in entries sit in the same map as added ones and can be replaced too.
std::map<std::string, TemplateFunc>& Registry() {
  static std::map<std::string, TemplateFunc> funcs = {
      {"rpad", std::function<std::string(const std::string&, int)>(
                   [](const std::string& s, int width) { return text::PadRight(s, width); })},
      {"trimTrailingWhitespaces",
       std::function<std::string(const std::string&)>([](const std::string& s) { return text::TrimRightSpace(s); })},
  };
  return funcs;
}

// Marks a "." argument. It carries nothing, because Call receives the command itself separately.
struct Dot {};
using Arg = std::variant<Dot, std::string, int>;

errors::Error TemplateError(const std::string& message) { return errors::Error("usage template: " + message); }

// Reads the arguments of one action: ".", "quoted text" with backslash escapes, or an integer.
errors::Result<std::vector<Arg>> ParseArgs(std::string_view s) {
  std::vector<Arg> args;
  std::size_t i = 0;
  while (true) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    // The only successful way out; an action with nothing after its name yields an empty list.
    if (i >= s.size()) return args;
    const std::size_t start = i;
    if (s[i] == '.') {
      ++i;
      args.emplace_back(Dot{});
    } else if (s[i] == '"') {
      std::string value;
      // Starts after the opening quote and stops on the closing one, which the increment after the
      // loop steps over.
      for (++i;; ++i) {
        if (i >= s.size()) return errors::Fail(TemplateError("unterminated quoted string"));
        if (s[i] == '"') break;
        if (s[i] == '\\') {
          if (++i >= s.size()) return errors::Fail(TemplateError("unterminated quoted string"));
          switch (s[i]) {
            case 'n':
              value += '\n';
              break;
            case 't':
              value += '\t';
              break;
            case '"':
            case '\\':
              value += s[i];
              break;
            default:
              return errors::Fail(TemplateError(std::string("unknown escape \\") + s[i]));
          }
        } else {
          value += s[i];
        }
      }
      ++i;
      args.emplace_back(std::move(value));
    } else {
      while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
      const std::string_view word = s.substr(start, i - start);
      int n = 0;
      auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
      // The whole word must be a number that fits an int: "12" and "-3" pass, while "12a" stops
      // early and "+5" is refused by from_chars.
      if (ec != std::errc() || end != word.data() + word.size()) {
        return errors::Fail(TemplateError("bad argument " + std::string(word)));
      }
      args.emplace_back(n);
    }
    // Arguments must be parted by blanks. This catches text stuck to a dot or a closing quote, as
    // in ".x" or "\"a\"b".
    if (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) {
      return errors::Fail(TemplateError("bad argument " + std::string(s.substr(start))));
    }
  }
}

// The index must be in range, so callers check the argument count first. Messages count arguments
// from 1.
template <class T>
errors::Result<T> ArgAs(const std::vector<Arg>& args, std::size_t i, const std::string& func) {
  if (const T* v = std::get_if<T>(&args[i])) return *v;
  return errors::Fail(TemplateError("wrong type of argument " + std::to_string(i + 1) + " for " + func));
}

errors::Result<std::string> Call(const std::string& name, const TemplateFunc& func, const std::vector<Arg>& args,
                                 Command& dot) {
  auto want = [&](std::size_t n) -> errors::Status {
    if (args.size() == n) return {};
    return errors::Fail(TemplateError("wrong number of arguments for " + name + ": want " + std::to_string(n) +
                                      ", got " + std::to_string(args.size())));
  };
  // Each branch handles one alternative of TemplateFunc, checking first the count and then the
  // types. The parsed dot only proves that "." was written; the function gets the real command.
  if (auto* f = std::get_if<std::function<std::string(Command&)>>(&func)) {
    if (auto s = want(1); !s) return errors::Fail(s.error());
    if (auto d = ArgAs<Dot>(args, 0, name); !d) return errors::Fail(d.error());
    return (*f)(dot);
  }
  if (auto* f = std::get_if<std::function<std::string(const std::string&)>>(&func)) {
    if (auto s = want(1); !s) return errors::Fail(s.error());
    auto a = ArgAs<std::string>(args, 0, name);
    if (!a) return errors::Fail(a.error());
    return (*f)(*a);
  }
  if (auto* f = std::get_if<std::function<std::string(const std::string&, int)>>(&func)) {
    if (auto s = want(2); !s) return errors::Fail(s.error());
    auto a = ArgAs<std::string>(args, 0, name);
    if (!a) return errors::Fail(a.error());
    auto b = ArgAs<int>(args, 1, name);
    if (!b) return errors::Fail(b.error());
    return (*f)(*a, *b);
  }
  // The three other alternatives are ruled out by now. One added to TemplateFunc needs its own
  // branch above, or std::get throws here.
  const auto& f = std::get<std::function<bool(const std::string&, const std::string&)>>(func);
  if (auto s = want(2); !s) return errors::Fail(s.error());
  auto a = ArgAs<std::string>(args, 0, name);
  if (!a) return errors::Fail(a.error());
  auto b = ArgAs<std::string>(args, 1, name);
  if (!b) return errors::Fail(b.error());
  return f(*a, *b) ? "true" : "false";
}

// The end of the action that starts at `from`; "}}" inside a quoted argument does not end it.
std::size_t FindActionEnd(const std::string& tmpl, std::size_t from) {
  bool quoted = false;
  for (std::size_t i = from; i < tmpl.size(); ++i) {
    if (quoted) {
      if (tmpl[i] == '\\') {
        // Skips the escaped character, so that \" does not close the string.
        ++i;
      } else if (tmpl[i] == '"') {
        quoted = false;
      }
    } else if (tmpl[i] == '"') {
      quoted = true;
    } else if (tmpl[i] == '}' && i + 1 < tmpl.size() && tmpl[i + 1] == '}') {
      return i;
    }
  }
  // A string left open also ends here, since its closing braces count as quoted text; EvalTemplate
  // then reports an unclosed action.
  return std::string::npos;
}

}  // namespace

void AddTemplateFuncs(const std::map<std::string, TemplateFunc>& funcs) {
  for (const auto& [name, func] : funcs) Registry()[name] = func;
}

errors::Result<std::string> EvalTemplate(const std::string& tmpl, Command& dot) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = tmpl.find("{{", pos);
    if (open == std::string::npos) {
      out.append(tmpl, pos);
      return out;
    }
    out.append(tmpl, pos, open - pos);
    const std::size_t close = FindActionEnd(tmpl, open + 2);
    if (close == std::string::npos) return errors::Fail(TemplateError("unclosed action"));
    // For A{{rpad "x" 3}}B, open is 1 and close is 13, so the action is the ten characters between
    // the braces and the search resumes at 15, on the B.
    const std::string_view action = std::string_view(tmpl).substr(open + 2, close - open - 2);
    std::size_t i = 0;
    while (i < action.size() && std::isspace(static_cast<unsigned char>(action[i]))) ++i;
    std::size_t name_end = i;
    while (name_end < action.size() && !std::isspace(static_cast<unsigned char>(action[name_end]))) {
      ++name_end;
    }
    // The name runs to the first blank, so a quote written directly after it becomes part of the
    // name and the lookup fails.
    const std::string name(action.substr(i, name_end - i));
    if (name.empty()) return errors::Fail(TemplateError("missing function name"));
    auto func = Registry().find(name);
    if (func == Registry().end()) {
      return errors::Fail(TemplateError("function \"" + name + "\" not defined"));
    }
    auto args = ParseArgs(action.substr(name_end));
    if (!args) return errors::Fail(args.error());
    auto value = Call(name, func->second, *args, dot);
    if (!value) return errors::Fail(value.error());
    out += *value;
    // The inserted value is not scanned again, so braces in a function's result stay literal.
    pos = close + 2;
  }
}

}  // namespace orx::cli
