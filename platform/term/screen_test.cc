#include "platform/term/screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/pipe_streams.h"

namespace orx::term {
namespace {

// A screen on a pipe is 80 columns wide; what each frame writes is read back.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0); }
  void TearDown() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  std::string Written() { return testing::ReadAvailable(fds_[0]); }
  int fds_[2];
};

TEST_F(ScreenTest, RedrawsOverThePreviousFrame) {
  Screen screen(fds_[1]);
  screen.Draw({"? Name abc"}, 8);
  EXPECT_EQ(Written(), "\r\x1b[J? Name abc\r\x1b[8C");
  screen.Draw({"X bad", "? Name "});
  EXPECT_EQ(Written(), "\r\x1b[JX bad\n? Name ");  // the cursor stays at the end
  // The cursor was one row below the frame's top.
  screen.Draw({"? Name "});
  EXPECT_EQ(Written().substr(0, 8), "\x1b[1A\r\x1b[J");
}

TEST_F(ScreenTest, AccountsForWrappedRows) {
  Screen screen(fds_[1]);
  const std::string long_line(100, 'a');  // two rows
  screen.Draw({long_line}, 90);
  EXPECT_EQ(Written(), "\r\x1b[J" + long_line + "\r\x1b[10C");
  screen.Draw({std::string(85, 'b'), "c"});
  EXPECT_EQ(Written(), "\x1b[1A\r\x1b[J" + std::string(85, 'b') + "\nc");
  // The second line starts two rows below the top.
  screen.Draw({"d"});
  EXPECT_EQ(Written().substr(0, 4), "\x1b[2A");
}

TEST_F(ScreenTest, LineThatFillsItsRowPutsTheCursorOnTheNextRow) {
  Screen screen(fds_[1]);
  const std::string full(80, 'a');
  screen.Draw({full});
  EXPECT_EQ(Written(), "\r\x1b[J" + full + "\n");
  screen.Draw({full}, 79);  // back onto the last character
  EXPECT_EQ(Written(), "\x1b[1A\r\x1b[J" + full + "\r\x1b[79C");
  screen.Finish({full});
  EXPECT_EQ(Written(), "\r\x1b[J" + full + "\n");
  // After Finish a new frame starts where the cursor is.
  screen.Draw({"next"});
  EXPECT_EQ(Written(), "\r\x1b[Jnext");
}

TEST_F(ScreenTest, WideCharactersAndEscapesCountByDisplayWidth) {
  Screen screen(fds_[1]);
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "\xe6\x97\xa5";  // 40 characters two columns wide
  screen.Draw({wide});
  EXPECT_EQ(Written(), "\r\x1b[J" + wide + "\n");  // fills the row exactly
  const std::string styled = "\x1b[1m" + std::string(79, 'a') + "\x1b[0m";
  screen.Draw({styled}, 3);
  EXPECT_EQ(Written(), "\x1b[1A\r\x1b[J" + styled + "\r\x1b[3C");  // one row, not two
}

}  // namespace
}  // namespace orx::term
