/*
 * Feeds literal byte strings through a pipe into KeyReader and compares the decoded keys, then
 * drives LineBuffer with keys built by hand. Decode closes the write end before it reads, so Next
 * fails once the bytes run out and the collecting loop ends. The lone Escape test manages its own
 * pipe, because there the write end has to stay open.
 */
#include "platform/term/keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/term/ask.h"
#include "platform/term/line_buffer.h"

namespace orx::term {
namespace {

// The keys decoded from bytes that a terminal would send; the input then ends.
std::vector<Key> Decode(std::string_view bytes, errors::Error* end = nullptr) {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  // Everything is written before anything reads, so the input has to fit in the pipe's buffer or
  // this call would block.
  EXPECT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fds[1]);
  KeyReader reader(fds[0]);
  std::vector<Key> keys;
  for (;;) {
    auto key = reader.Next();
    if (!key) {
      if (end) *end = key.error();
      break;
    }
    keys.push_back(*key);
  }
  ::close(fds[0]);
  return keys;
}

std::vector<KeyCode> Codes(const std::vector<Key>& keys) {
  std::vector<KeyCode> codes;
  for (const auto& k : keys) codes.push_back(k.code);
  return codes;
}

TEST(KeyReaderTest, DecodesControlKeysAndSequences) {
  using K = KeyCode;
  // The bytes convert to a string_view up to the first NUL, so a case cannot contain a zero byte.
  // For "\x1b[1;5C" the reader collects "1;5" and then decides by the final C alone.
  struct Case {
    const char* bytes;
    std::vector<KeyCode> codes;
  } cases[] = {
      {"\r\n", {K::kEnter, K::kEnter}},
      {"\x7f\x08", {K::kBackspace, K::kBackspace}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {K::kUp, K::kDown, K::kRight, K::kLeft}},
      {"\x1bOA\x1bOH\x1bOF", {K::kUp, K::kHome, K::kEnd}},
      {"\x1b[1~\x1b[4~\x1b[3~\x1b[5~\x1b[6~", {K::kHome, K::kEnd, K::kDelete, K::kPageUp, K::kPageDown}},
      {"\x1b[1;5C", {K::kRight}},    // with a modifier
      {"\x1b[200~", {K::kIgnored}},  // a paste bracket
      {"\x01\x05\x02\x06\x10\x0e", {K::kHome, K::kEnd, K::kLeft, K::kRight, K::kUp, K::kDown}},
      {"\x15\x0b\x17\x03\x04", {K::kKillToStart, K::kKillToEnd, K::kDeleteWord, K::kInterrupt, K::kEndOfInput}},
      {"\x1bx", {K::kIgnored}},  // Alt-x
      {"\t\x1a", {K::kIgnored, K::kIgnored}},
  };
  for (const auto& c : cases) EXPECT_EQ(Codes(Decode(c.bytes)), c.codes) << ::testing::PrintToString(c.bytes);
}

TEST(KeyReaderTest, LoneEscapeIsAKeyAndTheNextKeyStillRead) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  KeyReader reader(fds[0]);
  ASSERT_EQ(::write(fds[1], "\x1b", 1), 1);
  EXPECT_EQ(reader.Next()->code, KeyCode::kEscape);  // nothing followed it in time
  // Written only after Next has returned: an "a" already waiting behind the Escape would be
  // consumed as Alt plus a key and give kIgnored.
  ASSERT_EQ(::write(fds[1], "a", 1), 1);
  EXPECT_EQ(reader.Next()->text, "a");
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(KeyReaderTest, DecodesUtf8AndRecoversFromBrokenCharacters) {
  // Characters of one, two, three and four bytes, so each length that Utf8 derives from a lead
  // byte is covered.
  auto keys = Decode("a\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80");
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[1].text, "\xc3\xa9");
  EXPECT_EQ(keys[2].text, "\xe6\x97\xa5");
  EXPECT_EQ(keys[3].text, "\xf0\x9f\x98\x80");

  // A C1 control is not text.
  EXPECT_EQ(Codes(Decode("\xc2\x9b")), std::vector<KeyCode>{KeyCode::kIgnored});

  // A lead byte followed by Enter: the broken character is dropped, the Enter is kept.
  keys = Decode("\xe6\x97\r\x80");
  // 0xe6 asks for three bytes and 0x97 fits, but \r does not and is held in pending_ for the next
  // call; the final 0x80 is a stray continuation byte, hence the second kIgnored.
  EXPECT_EQ(Codes(keys), (std::vector<KeyCode>{KeyCode::kIgnored, KeyCode::kEnter, KeyCode::kIgnored}));
}

TEST(KeyReaderTest, ClosedInputIsEndOfInput) {
  errors::Error end;
  EXPECT_TRUE(Decode("", &end).empty());
  EXPECT_EQ(end.message(), kEndOfInput);
  // A sequence cut off by the end of the input.
  EXPECT_TRUE(Decode("\x1b[1", &end).empty());
  // The end arrives while Escape is still collecting parameters, so the "1" read so far is dropped
  // and no key is reported.
  EXPECT_EQ(end.message(), kEndOfInput);
}

TEST(LineBufferTest, EditsWholeCharacters) {
  LineBuffer b;
  auto type = [&](std::string_view text) { b.Apply(Key{KeyCode::kText, std::string(text)}); };
  auto press = [&](KeyCode code) { return b.Apply(Key{code, {}}); };

  type("h");
  type("\xc3\xa9");  // é
  type("llo");
  EXPECT_EQ(b.text(), "h\xc3\xa9llo");
  press(KeyCode::kHome);
  press(KeyCode::kRight);
  press(KeyCode::kRight);
  // The cursor went from byte 0 to 1 to 3, since é occupies bytes 1 and 2.
  EXPECT_EQ(b.BeforeCursor(), "h\xc3\xa9");
  press(KeyCode::kBackspace);
  EXPECT_EQ(b.text(), "hllo");
  // The cursor is at byte 1 of "hllo"; Delete takes the "l" after it and leaves the cursor there,
  // so the "e" typed next lands behind the "h".
  press(KeyCode::kDelete);
  EXPECT_EQ(b.text(), "hlo");
  type("e");
  EXPECT_EQ(b.text(), "helo");
  press(KeyCode::kKillToEnd);
  EXPECT_EQ(b.text(), "he");
  press(KeyCode::kLeft);
  // Left moved the cursor from 2 to 1, so only the "h" is removed.
  press(KeyCode::kKillToStart);
  EXPECT_EQ(b.text(), "e");
  EXPECT_EQ(b.BeforeCursor(), "");
  press(KeyCode::kBackspace);  // at the start: nothing to remove
  press(KeyCode::kLeft);
  EXPECT_EQ(b.text(), "e");
  EXPECT_FALSE(press(KeyCode::kEnter));
}

TEST(LineBufferTest, DeleteWordRemovesBlanksThenTheWordBefore) {
  LineBuffer b;
  b.Apply(Key{KeyCode::kText, "my project  "});
  b.Apply(Key{KeyCode::kDeleteWord, {}});
  // The two trailing blanks and "project" go; the blank after "my" stays until the next press.
  EXPECT_EQ(b.text(), "my ");
  b.Apply(Key{KeyCode::kDeleteWord, {}});
  EXPECT_EQ(b.text(), "");
}

}  // namespace
}  // namespace orx::term
