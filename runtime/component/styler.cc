#include "runtime/component/style.h"

namespace orx::component {

namespace {

std::string Styled(bool enabled, std::string_view sgr, std::string_view text) {
  if (!enabled) return std::string(text);
  std::string out = "\x1b[";
  out += sgr;
  out += 'm';
  out += text;
  out += "\x1b[0m";
  return out;
}

// Made during static initialisation so that the decision is taken before anything is printed.
[[maybe_unused]] const Styler& package_styler = NewStyler();

}  // namespace

std::string Styler::Bold(std::string_view text) const { return Styled(enabled_, "1", text); }
std::string Styler::Underline(std::string_view text) const { return Styled(enabled_, "4", text); }

const Styler& NewStyler() {
  static const Styler styler(IsTTYEnabled());
  return styler;
}

std::string Bold(std::string_view text) { return NewStyler().Bold(text); }
std::string Underline(std::string_view text) { return NewStyler().Underline(text); }

}  // namespace orx::component
