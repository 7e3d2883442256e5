// Decodes the bytes a terminal sends in raw mode into keys.
#pragma once

#include <optional>
#include <string>

#include "platform/errors/error.h"

namespace orx::term {

enum class KeyCode {
  kText,  // one printable character, in Key::text (UTF-8)
  kEnter,
  kBackspace,
  kDelete,
  kLeft,
  kRight,
  kUp,
  kDown,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kKillToStart,  // Ctrl-U
  kKillToEnd,    // Ctrl-K
  kDeleteWord,   // Ctrl-W
  kInterrupt,    // Ctrl-C
  kEndOfInput,   // Ctrl-D
  kEscape,       // Escape on its own, with nothing following it at once
  kIgnored,      // anything else: other control keys, unknown sequences, Alt plus a key
};

struct Key {
  KeyCode code = KeyCode::kIgnored;
  std::string text;
};

class KeyReader {
 public:
  explicit KeyReader(int fd) : fd_(fd) {}
  // Blocks for the next key; fails when the input closes or cannot be read.
  errors::Result<Key> Next();

 private:
  errors::Result<unsigned char> Byte();
  errors::Result<Key> Escape();
  errors::Result<Key> Utf8(unsigned char lead);

  int fd_;
  std::optional<unsigned char> pending_;  // a byte read ahead that starts the next key
};

}  // namespace orx::term
