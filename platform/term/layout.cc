/*
 * Builds the strings a question is shown with and returns them; writing them out is left to the
 * caller. Colour is applied through Paint, which returns a plain copy when color_ is false, so the
 * other methods need no check of their own. Blank padding is measured on the unpainted text, so
 * colour sequences never count towards a width.
 */
#include "platform/term/layout.h"

#include "platform/term/style.h"
#include "platform/text/quote.h"
#include "platform/text/unicode.h"

namespace orx::term {

namespace {
constexpr std::string_view kMessageFormat = "default+hb";
constexpr std::string_view kAnswerFormat = "cyan";
}  // namespace

std::string Layout::Paint(std::string_view text, std::string_view format) const {
  return color_ ? Colorize(text, format) : std::string(text);
}

char Layout::HelpKey() const {
  const std::string& t = icons_.help_input.text;
  // The size counts bytes, so a single non-ASCII character such as é has size 2 and falls back to
  // "?". The bounds also rule out the blank, control characters and DEL.
  if (t.size() == 1 && t[0] > ' ' && t[0] < 0x7f) return t[0];
  return '?';
}

std::string Layout::Prefix(std::string_view message) const {
  return Paint(icons_.question) + " " + Paint(message, kMessageFormat) + " ";
}

std::string Layout::DefaultHint(std::string_view default_value) const {
  if (default_value.empty()) return {};
  return "(" + text::Printable(default_value) + ") ";
}

std::string Layout::HelpHint(std::string_view help) const {
  if (help.empty()) return {};
  return Paint("[" + std::string(1, HelpKey()) + " for help]", icons_.help_input.format) + " ";
}

std::string Layout::SelectHint(std::string_view help) const {
  std::string hint = "[type to filter, arrows to move, enter to select";
  if (!help.empty()) hint += ", " + std::string(1, HelpKey()) + " for help";
  hint += "]";
  return Paint(hint, icons_.help_input.format);
}

std::string Layout::ErrorLine(std::string_view message) const {
  return Paint(icons_.error) + " Sorry, your reply was invalid: " + std::string(message);
}

std::vector<std::string> Layout::HelpLines(std::string_view untrimmed) const {
  // Without the trim, a newline at the end of the help would add an empty last line.
  const std::string help = text::TrimRightSpace(untrimmed);
  std::vector<std::string> lines;
  std::string icon = Paint(icons_.help);
  std::string indent(text::DisplayWidth(icons_.help.text), ' ');
  bool first = true;
  // The <= lets an empty help still yield one line with the icon. For "a\nb" start takes the
  // values 0 and 2, then 4, which is past the size of 3 and ends the loop.
  for (std::size_t start = 0; start <= help.size();) {
    std::size_t end = help.find('\n', start);
    if (end == std::string::npos) end = help.size();
    lines.push_back((first ? icon : indent) + " " +
                    Paint(std::string_view(help).substr(start, end - start), icons_.help.format));
    first = false;
    start = end + 1;
  }
  return lines;
}

std::string Layout::OptionRow(std::string_view option, std::string_view description, std::size_t label_width,
                              bool focused) const {
  // An unfocused row gets blanks as wide as the focus icon, so labels do not shift when the focus
  // moves.
  std::string focus =
      focused ? Paint(icons_.focused_option) : std::string(text::DisplayWidth(icons_.focused_option.text), ' ');
  std::string mark = Paint(focused ? icons_.marked_option : icons_.unmarked_option);
  std::string label = focused ? Paint(option, icons_.focused_option.format) : std::string(option);
  std::string row = focus + " " + mark + " " + label;
  if (description.empty()) return row;
  const std::size_t width = text::DisplayWidth(option);
  // The comparison guards the unsigned subtraction, which would wrap for an option wider than
  // label_width. With label_width 8 and an option 5 columns wide, 3 blanks of padding and the 2 of
  // the gap follow the label.
  return row + std::string(label_width > width ? label_width - width : 0, ' ') + "  " + text::Printable(description);
}

std::string Layout::NoMatchRow() const {
  // Indented by the focus icon's width, like an unfocused option row.
  return std::string(text::DisplayWidth(icons_.focused_option.text), ' ') + " " + Paint("(no match)", kAnswerFormat);
}

std::string Layout::Summary(std::string_view message, std::string_view answer) const {
  if (answer.empty()) return Prefix(message);
  return Prefix(message) + Paint(text::Printable(answer), kAnswerFormat);
}

}  // namespace orx::term
