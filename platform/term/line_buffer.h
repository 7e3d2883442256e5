// The text being typed at a question, with a cursor that moves by whole UTF-8 characters.
#pragma once

#include <string>
#include <string_view>

#include "platform/term/keys.h"

namespace orx::term {

class LineBuffer {
 public:
  // Applies an editing key; returns false for keys that do not edit (Enter, Ctrl-C, ...).
  bool Apply(const Key& key);
  void Clear();

  const std::string& text() const { return text_; }
  std::string_view BeforeCursor() const { return std::string_view(text_).substr(0, cursor_); }

 private:
  std::size_t PreviousBoundary(std::size_t i) const;
  std::size_t NextBoundary(std::size_t i) const;

  std::string text_;
  std::size_t cursor_ = 0;  // byte offset, always on a character boundary
};

}  // namespace orx::term
