#include "platform/term/keys.h"

#include "platform/term/terminal.h"

namespace orx::term {

namespace {

// Time within which the rest of an escape sequence must follow its Escape byte.
constexpr int kEscapeTimeoutMs = 50;

Key Code(KeyCode code) { return Key{code, {}}; }

KeyCode TildeKey(const std::string& params) {
  if (params == "1" || params == "7") return KeyCode::kHome;
  if (params == "4" || params == "8") return KeyCode::kEnd;
  if (params == "3") return KeyCode::kDelete;
  if (params == "5") return KeyCode::kPageUp;
  if (params == "6") return KeyCode::kPageDown;
  return KeyCode::kIgnored;
}

KeyCode FinalKey(unsigned char final_byte) {
  switch (final_byte) {
    case 'A':
      return KeyCode::kUp;
    case 'B':
      return KeyCode::kDown;
    case 'C':
      return KeyCode::kRight;
    case 'D':
      return KeyCode::kLeft;
    case 'H':
      return KeyCode::kHome;
    case 'F':
      return KeyCode::kEnd;
    default:
      return KeyCode::kIgnored;
  }
}

}  // namespace

errors::Result<unsigned char> KeyReader::Byte() {
  if (pending_) {
    unsigned char c = *pending_;
    pending_.reset();
    return c;
  }
  return ReadByte(fd_);
}

errors::Result<Key> KeyReader::Next() {
  auto byte = Byte();
  if (!byte) return errors::Fail(byte.error());
  unsigned char c = *byte;
  switch (c) {
    case '\r':
    case '\n':
      return Code(KeyCode::kEnter);
    case 0x7f:
    case 0x08:
      return Code(KeyCode::kBackspace);
    case 0x01:
      return Code(KeyCode::kHome);
    case 0x05:
      return Code(KeyCode::kEnd);
    case 0x02:
      return Code(KeyCode::kLeft);
    case 0x06:
      return Code(KeyCode::kRight);
    case 0x10:
      return Code(KeyCode::kUp);
    case 0x0e:
      return Code(KeyCode::kDown);
    case 0x15:
      return Code(KeyCode::kKillToStart);
    case 0x0b:
      return Code(KeyCode::kKillToEnd);
    case 0x17:
      return Code(KeyCode::kDeleteWord);
    case 0x03:
      return Code(KeyCode::kInterrupt);
    case 0x04:
      return Code(KeyCode::kEndOfInput);
    case 0x1b:
      return Escape();
    default:
      break;
  }
  if (c < 0x20) return Code(KeyCode::kIgnored);
  if (c < 0x80) return Key{KeyCode::kText, std::string(1, static_cast<char>(c))};
  return Utf8(c);
}

errors::Result<Key> KeyReader::Escape() {
  if (!WaitReadable(fd_, kEscapeTimeoutMs)) return Code(KeyCode::kEscape);
  auto intro = Byte();
  if (!intro) return errors::Fail(intro.error());
  if (*intro != '[' && *intro != 'O') return Code(KeyCode::kIgnored);  // Alt plus a key
  std::string params;
  for (;;) {
    auto b = Byte();
    if (!b) return errors::Fail(b.error());
    if (*b >= 0x40 && *b <= 0x7e) {
      return Code(*b == '~' ? TildeKey(params) : FinalKey(*b));
    }
    // Parameters and intermediates; a runaway sequence is cut off rather than read forever.
    if (params.size() > 16) return Code(KeyCode::kIgnored);
    params += static_cast<char>(*b);
  }
}

errors::Result<Key> KeyReader::Utf8(unsigned char lead) {
  int length = lead >= 0xf0 && lead <= 0xf7 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
  if (length == 0 || lead > 0xf7) return Code(KeyCode::kIgnored);  // a stray continuation byte
  std::string text(1, static_cast<char>(lead));
  for (int i = 1; i < length; ++i) {
    auto b = Byte();
    if (!b) return errors::Fail(b.error());
    if ((*b & 0xc0) != 0x80) {
      // Not a continuation: drop the broken character and let the byte start the next key.
      pending_ = *b;
      return Code(KeyCode::kIgnored);
    }
    text += static_cast<char>(*b);
  }
  // C1 controls (U+0080 to U+009F) would act as escape sequences when the line is drawn.
  if (lead == 0xc2 && static_cast<unsigned char>(text[1]) < 0xa0) return Code(KeyCode::kIgnored);
  return Key{KeyCode::kText, std::move(text)};
}

}  // namespace orx::term
