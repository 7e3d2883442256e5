/*
 * Edits a UTF-8 string around a cursor kept as a byte offset. Apply turns each key into a change
 * of text_, cursor_ or both, and takes its offsets from the two boundary helpers so that no
 * character is split. This relies on the inserted key text being whole characters.
 */
#include "platform/term/line_buffer.h"

#include "platform/text/unicode.h"

namespace orx::term {

namespace {
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }
}  // namespace

std::size_t LineBuffer::PreviousBoundary(std::size_t i) const {
  if (i == 0) return 0;
  // Steps back at least one byte, then over continuation bytes: in "h\xc3\xa9" offset 3 goes to 2,
  // then to 1, where é starts.
  --i;
  while (i > 0 && IsContinuation(text_[i])) --i;
  return i;
}

std::size_t LineBuffer::NextBoundary(std::size_t i) const {
  if (i >= text_.size()) return text_.size();
  ++i;
  while (i < text_.size() && IsContinuation(text_[i])) ++i;
  return i;
}

void LineBuffer::Clear() {
  text_.clear();
  cursor_ = 0;
}

bool LineBuffer::Apply(const Key& key) {
  switch (key.code) {
    case KeyCode::kText:
      text_.insert(cursor_, key.text);
      cursor_ += key.text.size();
      return true;
    case KeyCode::kBackspace: {
      // At the start of the text this returns 0, so the erase removes nothing and the key still
      // counts as handled.
      std::size_t start = PreviousBoundary(cursor_);
      text_.erase(start, cursor_ - start);
      cursor_ = start;
      return true;
    }
    case KeyCode::kDelete:
      text_.erase(cursor_, NextBoundary(cursor_) - cursor_);
      return true;
    case KeyCode::kLeft:
      cursor_ = PreviousBoundary(cursor_);
      return true;
    case KeyCode::kRight:
      cursor_ = NextBoundary(cursor_);
      return true;
    case KeyCode::kHome:
      cursor_ = 0;
      return true;
    case KeyCode::kEnd:
      cursor_ = text_.size();
      return true;
    case KeyCode::kKillToStart:
      text_.erase(0, cursor_);
      cursor_ = 0;
      return true;
    case KeyCode::kKillToEnd:
      text_.erase(cursor_);
      return true;
    case KeyCode::kDeleteWord: {
      // The blanks before the cursor, then the word before them.
      std::size_t start = cursor_;
      // Looks at the character that ends at i, so i must be above 0; both loops test that first.
      // Bytes that do not decode count as part of a word.
      auto space_before = [&](std::size_t i) {
        char32_t cp = 0;
        std::size_t p = PreviousBoundary(i);
        return text::DecodeUtf8(text_, p, &cp) > 0 && text::IsSpace(cp);
      };
      while (start > 0 && space_before(start)) start = PreviousBoundary(start);
      while (start > 0 && !space_before(start)) start = PreviousBoundary(start);
      text_.erase(start, cursor_ - start);
      cursor_ = start;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace orx::term
