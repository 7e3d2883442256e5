// The lines a question is drawn with, shared by the terminal and the line-by-line modes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/term/ask.h"

namespace orx::term {

class Layout {
 public:
  Layout(const IconSet& icons, bool color) : icons_(icons), color_(color) {}

  // The key that reveals the help text: the help-input icon's text when it is one printable
  // ASCII character, "?" otherwise.
  char HelpKey() const;

  // The question icon, a blank, the message in bold bright text and a blank.
  std::string Prefix(std::string_view message) const;
  // "(default) ", or nothing without a default.
  std::string DefaultHint(std::string_view default_value) const;
  // The hint that the help key shows the help, or nothing without help text.
  std::string HelpHint(std::string_view help) const;
  std::string SelectHint(std::string_view help) const;
  std::string ErrorLine(std::string_view message) const;
  std::vector<std::string> HelpLines(std::string_view help) const;
  // One row of a selection list. The option is padded to `label_width` display columns, so
  // that the descriptions of all rows start in one column; an empty description adds nothing.
  std::string OptionRow(std::string_view option, std::string_view description, std::size_t label_width,
                        bool focused) const;
  // The row shown in place of the options when the typed text matches none.
  std::string NoMatchRow() const;
  // The question line after acceptance: the prefix and the answer as the user gave it.
  std::string Summary(std::string_view message, std::string_view answer) const;

 private:
  std::string Paint(std::string_view text, std::string_view format) const;
  std::string Paint(const Icon& icon) const { return Paint(icon.text, icon.format); }

  const IconSet& icons_;
  bool color_;
};

}  // namespace orx::term
