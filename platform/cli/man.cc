#include "platform/cli/man.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/cli/command.h"
#include "platform/cli/docs.h"
#include "platform/text/unicode.h"

namespace orx::cli {
namespace {

// Text for one roff input line. Backslashes are escaped, and so are the characters that a
// formatter may print as typographic ones ("-" as a hyphen, "'" as a closing quote, "~" and "^"
// raised), which would break commands copied from the page. Characters beyond ASCII are named by
// code point so the page renders the same whatever the reader's locale; control characters go;
// a leading "." cannot start a request.
std::string Escape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    const int len = text::DecodeUtf8(s, i, &cp);
    i += len > 0 ? static_cast<std::size_t>(len) : 1;
    if (len <= 0) cp = 0xFFFD;
    if (cp == '\\') {
      out += "\\e";
    } else if (cp == '-') {
      out += "\\-";
    } else if (cp == '\'') {
      out += "\\(aq";
    } else if (cp == '`') {
      out += "\\(ga";
    } else if (cp == '~') {
      out += "\\(ti";
    } else if (cp == '^') {
      out += "\\(ha";
    } else if (cp == '\t') {
      out += ' ';
    } else if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
      continue;
    } else if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else {
      char name[16];
      std::snprintf(name, sizeof name, "\\[u%04X]", static_cast<unsigned>(cp));
      out += name;
    }
  }
  if (out.starts_with('.')) out.insert(0, "\\&");
  return out;
}

// A macro argument in double quotes, where a quote is written as \(dq.
std::string QuotedArgument(std::string_view s) {
  std::string out = "\"";
  for (char c : Escape(s)) out += c == '"' ? std::string("\\(dq") : std::string(1, c);
  return out + "\"";
}

std::string Bold(std::string_view s) { return "\\fB" + Escape(s) + "\\fR"; }

bool Blank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

// A help text as roff, laid out as help prints it: a blank line starts a new paragraph (with
// `paragraph`, .PP in a section and .IP inside a list item), other line breaks stay, and indented
// lines (commands to type) keep their indentation in an indented block.
std::string Body(std::string_view text, const char* paragraph) {
  std::string out;
  bool in_block = false, line_open = false, pending_break = false;
  auto end_block = [&] {
    if (in_block) out += ".fi\n.RE\n";
    in_block = false;
  };
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (Blank(line)) {
      end_block();
      pending_break = line_open;
      continue;
    }
    if (pending_break) out += std::string(paragraph) + "\n";
    pending_break = false;
    if (line.front() == ' ' || line.front() == '\t') {
      if (!in_block) out += ".RS 4\n.nf\n";
      in_block = true;
      const std::size_t indent = line.find_first_not_of(" \t");
      out += std::string(indent > 0 ? indent - 1 : 0, ' ') + Escape(line.substr(indent)) + "\n";
    } else {
      end_block();
      if (line_open) out += ".br\n";
      out += Escape(line) + "\n";
    }
    line_open = true;
  }
  end_block();
  return out;
}

// A tagged list item: the tag (already roff) on its own line, then the text.
std::string Item(const std::string& tag, std::string_view text) { return ".TP\n" + tag + "\n" + Body(text, ".IP"); }

std::string FlagItems(const FlagSet& flags) {
  std::string out;
  for (const auto& flag : flags.Listing()) {
    std::string tag = flag.shorthand.empty() ? "" : Bold("-" + flag.shorthand) + ", ";
    tag += Bold("--" + flag.name);
    if (!flag.value_name.empty()) tag += " \\fI" + Escape(flag.value_name) + "\\fR";
    out += Item(tag, flag.text);
  }
  return out;
}

std::string Sections(const std::vector<ManSection>& sections) {
  std::string out;
  for (const auto& section : sections) {
    out += ".SH " + QuotedArgument(section.title) + "\n" + Body(section.text, ".PP");
    for (const auto& entry : section.entries) out += Item(Bold(entry.term), entry.text);
  }
  return out;
}

// "name(section)" as a reference: the name bold, the section plain.
std::string Reference(const std::string& page) {
  const std::size_t paren = page.rfind('(');
  if (paren == std::string::npos) return Bold(page);
  return Bold(page.substr(0, paren)) + Escape(page.substr(paren));
}

std::string Synopsis(Command& cmd) {
  const std::string path = cmd.CommandPath();
  auto line = [&](const std::string& use) {
    if (use.starts_with(path)) return Bold(path) + Escape(use.substr(path.size())) + "\n";
    return Escape(use) + "\n";
  };
  std::string out;
  if (cmd.Runnable()) out += line(cmd.UseLine());
  if (cmd.HasAvailableSubCommands()) {
    if (!out.empty()) out += ".br\n";
    out += line(path + " [command]");
  }
  return out;
}

}  // namespace

std::string ManPageName(const Command& cmd) {
  std::string name = cmd.CommandPath();
  for (char& c : name) {
    if (c == ' ') c = '-';
  }
  return name;
}

namespace {

// The options of one page. Global options (Command::GlobalOptionsOwner) are explained on their
// owner's page only; the other pages name them and point there.
std::string OptionSections(Command& cmd, const ManOptions& options) {
  std::string out;
  if (const FlagSet own = cmd.OwnFlags(); own.HasAvailableFlags()) out += ".SH OPTIONS\n" + FlagItems(own);
  const Command* owner = cmd.GlobalOptionsOwner();
  if (owner == nullptr) {
    if (const FlagSet inherited = cmd.InheritedFlags(); inherited.HasAvailableFlags()) {
      out += ".SH \"GLOBAL OPTIONS\"\n" + FlagItems(inherited);
    }
    return out;
  }
  const FlagSet global = cmd.GlobalFlags();
  if (!global.HasAvailableFlags()) return out;
  out += ".SH \"GLOBAL OPTIONS\"\n";
  if (owner == &cmd) return out + FlagItems(global);
  std::string names;
  for (const auto& flag : global.Listing()) {
    if (!names.empty()) names += ", ";
    names += (flag.shorthand.empty() ? "" : Bold("-" + flag.shorthand) + ", ") + Bold("--" + flag.name);
  }
  return out + "The global options of " + Reference(ManPageName(*owner) + "(" + options.section + ")") +
         " apply to this command as well: " + names + ".\n";
}

// The example as help shows it: the lines after the first carry their own indentation, so the
// first gets the same when there are several.
std::string Examples(const std::string& example) {
  if (example.empty()) return "";
  return ".SH EXAMPLES\n" + Body(example.find('\n') == std::string::npos ? example : "  " + example, ".PP");
}

std::string Page(Command& cmd, const ManOptions& options, bool top) {
  cmd.InitDefaultHelpCmd();
  cmd.InitDefaultHelpFlag();
  const std::string name = ManPageName(cmd);
  std::string upper;
  for (char c : name) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;

  std::string out = ".\\\" Generated from the command tree: change the commands' help texts, not this page.\n";
  out += ".TH " + QuotedArgument(upper) + " " + QuotedArgument(options.section) + " " + QuotedArgument(options.date) +
         " " + QuotedArgument(options.source) + " " + QuotedArgument(options.manual) + "\n";
  out += ".SH NAME\n" + Escape(name) + (cmd.short_help.empty() ? "" : " \\- " + Escape(cmd.short_help)) + "\n";
  out += ".SH SYNOPSIS\n" + Synopsis(cmd);
  out += ".SH DESCRIPTION\n" + Body(cmd.long_help.empty() ? cmd.short_help : cmd.long_help, ".PP");

  std::vector<std::string> see_also;
  if (Command* parent = cmd.Parent()) see_also.push_back(ManPageName(*parent) + "(" + options.section + ")");
  std::string commands;
  for (const auto& child : cmd.Commands()) {
    if (!IsDocumented(*child)) continue;
    commands += Item(Bold(child->Name()), child->short_help);
    see_also.push_back(ManPageName(*child) + "(" + options.section + ")");
  }
  if (!commands.empty()) out += ".SH COMMANDS\n" + commands;

  out += OptionSections(cmd, options);
  if (top) out += Sections(options.root_sections);
  out += Sections(options.sections);
  out += Examples(cmd.example);

  for (const auto& page : options.see_also) {
    if (std::find(see_also.begin(), see_also.end(), page) == see_also.end()) see_also.push_back(page);
  }
  if (!see_also.empty()) {
    out += ".SH \"SEE ALSO\"\n";
    for (std::size_t i = 0; i < see_also.size(); ++i) {
      out += Reference(see_also[i]) + (i + 1 < see_also.size() ? ",\n" : "\n");
    }
  }
  return out;
}

}  // namespace

std::string GenManPage(Command& cmd, const ManOptions& options) { return Page(cmd, options, cmd.Parent() == nullptr); }

errors::Status GenManTree(Command& cmd, const ManOptions& options, const std::string& dir) {
  return WritePageTree(
      cmd, dir, [&](Command& c) { return ManPageName(c) + "." + options.section; },
      [&](Command& c, const std::string&) { return Page(c, options, &c == &cmd); });
}

}  // namespace orx::cli
