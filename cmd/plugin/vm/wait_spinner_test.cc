// The spinner's frames and notes, and its elapsed time by the run's own steady clock.
#include "cmd/plugin/vm/wait_spinner.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "platform/fs/unique_fd.h"
#include "runtime/log/log.h"
#include "runtime/log/threshold.h"

namespace orx::vm {
namespace {

using namespace std::chrono_literals;

TEST(WaitSpinner, FrameShowsTheNoteAfterTheTime) {
  EXPECT_EQ(WaitSpinner::Frame("Waiting", 0, std::chrono::seconds(0), ""), "| Waiting (0s)");
  EXPECT_EQ(WaitSpinner::Frame("Waiting", 5, std::chrono::seconds(12), "the server asked to wait 5s"),
            "/ Waiting (12s): the server asked to wait 5s");
}

TEST(WaitSpinner, RetryNoticesBecomeAShortNoteOnlyWhenTheRequestIsSentAgain) {
  const std::pair<std::string, std::string> cases[] = {
      {"The server answered 429 to GET https://h/x and asked to wait 5s before retrying (retry 1 of at most 10)",
       "the server asked to wait 5s"},
      {"The server answered 503 to GET https://h/x and asked to wait 1m0s before retrying; giving up, as that is "
       "longer than 10s",
       ""},
      {"The server answered 429 to POST https://h/x and asked to wait 2s before retrying; giving up after 10 "
       "retries and 28s of waiting",
       ""},
  };
  for (const auto& [notice, note] : cases) EXPECT_EQ(RetryWaitNote(notice), note) << notice;
}

// Reads from `fd` until `text` has been seen, the writer closes, or a minute passes (a hang guard).
std::string ReadUntil(int fd, std::string_view text) {
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  std::string seen;
  char buf[512];
  while (seen.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left <= 0ms || ::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<std::size_t>(n));
  }
  return seen;
}

// The elapsed time is the run's steady clock's, not the machine's: under a clock that has moved
// 83 seconds on after the start, every frame says 83s however fast the test runs.
TEST(WaitSpinner, ElapsedTimeComesFromTheRunsSteadyClock) {
  auto pipe = fs::MakePipe(O_CLOEXEC);
  ASSERT_TRUE(pipe) << pipe.error().message();
  log::SetVerbosity(log::defaultLogThreshold);  // the timing trace would turn the spinner off

  const auto start = std::chrono::steady_clock::time_point(1000h);
  auto calls = std::make_shared<std::atomic<int>>(0);
  boundary::Process process;
  process.env = boundary::Environment::FromMap({{"TERM", "xterm"}});
  process.err = {pipe->write.get(), true};
  process.monotonic = [start, calls] { return (*calls)++ == 0 ? start : start + 83s; };

  WaitSpinner spinner(process, "Waiting for the console URL");
  std::string shown = ReadUntil(pipe->read.get(), "(83s)\r");
  spinner.Stop();
  pipe->write.Reset();
  shown += ReadUntil(pipe->read.get(), "the end of the pipe");

  constexpr std::string_view kHide = "\033[?25l", kErase = "\r\033[K", kEraseAndShow = "\r\033[K\033[?25h";
  ASSERT_THAT(shown, ::testing::StartsWith(std::string(kHide) + "\r\033[K| Waiting for the console URL (83s)\r"));
  ASSERT_THAT(shown, ::testing::EndsWith(std::string(kEraseAndShow)));
  // Every frame drawn before the stop, however many, shows the same time.
  const std::string_view frames =
      std::string_view(shown).substr(kHide.size(), shown.size() - kHide.size() - kEraseAndShow.size());
  for (std::size_t at = 0; at < frames.size();) {
    ASSERT_EQ(frames.substr(at, kErase.size()), kErase) << shown;
    const std::size_t end = frames.find('\r', at + kErase.size());
    ASSERT_NE(end, std::string_view::npos) << shown;
    EXPECT_THAT(std::string(frames.substr(at, end - at)), ::testing::EndsWith(" (83s)"));
    at = end + 1;
  }
}

}  // namespace
}  // namespace orx::vm
