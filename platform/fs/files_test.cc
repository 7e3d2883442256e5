/*
 * Exercises the file functions on real files, FIFOs and directories in a temporary directory of
 * each test's own, and WriteAll on pipes. The read tests check both the message and the errno
 * behind it. The write and clean-up tests look at what is left in the directory afterwards, since
 * a forgotten temporary would show only there. The pipe tests depend on the order in which the
 * ends are closed.
 */
#include "platform/fs/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/unique_fd.h"
#include "platform/fs/write_all.h"
#include "tests/support/temp_dir.h"

namespace orx::fs {
namespace {

using namespace std::chrono_literals;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(ReadTest, TheLimitIsInclusiveAndTooLargeIsItsOwnCause) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.Join("f"), "12345"));
  auto exact = Read(dir.Join("f"), 5);
  ASSERT_TRUE(exact.has_value()) << exact.error().message();
  EXPECT_EQ(*exact, "12345");

  // Five bytes against a limit of 4: one byte too many is enough to be refused, and nothing of the
  // content is returned.
  auto over = Read(dir.Join("f"), 4);
  ASSERT_FALSE(over.has_value());
  EXPECT_TRUE(over.error().too_large());
  EXPECT_EQ(over.error().message(), "read " + dir.Join("f") + ": file is larger than 4 bytes");
}

TEST(ReadTest, MissingFilesAndDirectoriesAreToldApart) {
  TempDir dir;
  auto missing = Read(dir.Join("none"), 10);
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().not_found());

  // A directory exists, so not_found must be false, or a caller that treats absence as normal
  // would pass over it.
  auto directory = Read(dir.path(), 10);
  ASSERT_FALSE(directory.has_value());
  EXPECT_FALSE(directory.error().not_found());
  EXPECT_EQ(directory.error().errno_value(), EISDIR);
}

// No process opens the FIFO for writing, so a plain open for reading would block and the test
// would hang rather than fail.
TEST(ReadTest, AFifoWithoutWriterNeverBlocksWhenAskedNotTo) {
  TempDir dir;
  const std::string fifo = dir.Join("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  auto empty = Read(fifo, 10, Fifo::kNoWait);
  ASSERT_TRUE(empty.has_value()) << empty.error().message();
  EXPECT_EQ(*empty, "");

  auto refused = Read(fifo, 10, Fifo::kRefuse);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().errno_value(), EINVAL);
  EXPECT_EQ(refused.error().message(), "read " + fifo + ": not a regular file");
}

// The iterator gives entries in no fixed order, so they are sorted before they are compared.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteAtomicTest, MakesTheDirectoriesAndReplacesTheWholeFile) {
  TempDir dir;
  const std::string path = dir.Join("a/b/file");
  // The first content is longer than the second, so a file overwritten in place without being cut
  // would keep a tail of it. The modes differ too, which shows that the second call's mode wins.
  ASSERT_TRUE(WriteAtomic(path, "first version, longer", 0640, 0750).has_value());
  ASSERT_TRUE(WriteAtomic(path, "second", 0600, 0750).has_value());
  EXPECT_EQ(testsupport::ReadFile(path), "second");
  EXPECT_EQ(testsupport::Mode(path), 0600);
  // Nothing but the final name may remain after two writes, so both temporaries were renamed away.
  EXPECT_EQ(Names(dir.Join("a/b")), std::vector<std::string>{"file"});
}

TEST(WriteAtomicTest, AFailedWriteLeavesTheOldStateAndNoTemporaryFile) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.Join("target").c_str(), 0700), 0);  // a directory cannot be replaced by a file
  // Creating and writing the temporary succeeds here; only the last step, the rename onto a
  // directory, fails. That is the latest point at which a temporary could be left behind.
  auto status = WriteAtomic(dir.Join("target"), "x", 0600, 0700);
  ASSERT_FALSE(status.has_value());
  EXPECT_NE(status.error().message().find("rename"), std::string::npos) << status.error().message();
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"target"});
}

// Only what looks like a temporary of WriteAtomic, is a regular file and is old goes.
TEST(RemoveStaleTemporariesTest, RemovesOnlyOldTemporaries) {
  TempDir dir;
  // `old` sets the file's time two hours back, against the age of one hour used below; `stays` is
  // whether the file should survive.
  const struct {
    std::string name;
    bool old;
    bool stays;
  } cases[] = {
      {"serverresources.json.aB3xZ9", true, false}, {"servergroups.json.000000", true, false},
      {"serverresources.json.aB3xZ8", false, true},  // a writer may still be at work
      {"serverresources.json", true, true},         {"serverresources.json.aB3xZ", true, true},  // five characters
      {"serverresources.json.aB3xZ9x", true, true},                                              // seven
      {"serverresources.json.aB-xZ9", true, true},  {".aB3xZ9", true, true},  // nothing before the dot
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteFile(dir.Join(c.name), "x"));
    if (c.old) std::filesystem::last_write_time(dir.Join(c.name), std::filesystem::file_time_type::clock::now() - 2h);
  }
  // Its name and age match those of a stale temporary, so only the rule about regular files keeps
  // it.
  ASSERT_EQ(::mkdir(dir.Join("dir.aB3xZ7").c_str(), 0700), 0);
  std::filesystem::last_write_time(dir.Join("dir.aB3xZ7"), std::filesystem::file_time_type::clock::now() - 2h);
  RemoveStaleTemporaries(dir.path(), std::chrono::hours(1));
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(dir.Join(c.name)), c.stays) << c.name;
  EXPECT_TRUE(std::filesystem::exists(dir.Join("dir.aB3xZ7")));
  RemoveStaleTemporaries(dir.Join("missing"), std::chrono::hours(1));  // nothing to do, nothing fails
}

TEST(WriteAllTest, WaitsWhileANonBlockingPipeIsFullAndLosesNothing) {
  // The flag applies to both ends, so a write to the full pipe fails with EAGAIN instead of
  // waiting, and WriteAll has to do the waiting.
  auto pipe = MakePipe(O_CLOEXEC | O_NONBLOCK);
  ASSERT_TRUE(pipe.has_value()) << pipe.error().message();
  const std::string data(1 << 20, 'z');  // far more than a pipe holds
  std::string received;
  std::thread reader([&] {
    // The two ends have separate status flags: clearing them here makes the reads block, while the
    // write end stays non-blocking.
    const int fd = pipe->read.get();
    ::fcntl(fd, F_SETFL, 0);
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
  });
  EXPECT_EQ(WriteAll(pipe->write.get(), data), 0);
  // Closing the only write end is what gives the reader its end of file. Without it the join below
  // would wait forever.
  pipe->write.Reset();
  // The thread appends to `received`, so the string may be looked at only after the join.
  reader.join();
  EXPECT_EQ(received.size(), data.size());
  EXPECT_EQ(received, data);
}

TEST(WriteAllTest, ReportsTheErrnoOfAWriteThatFails) {
  auto pipe = MakePipe(O_CLOEXEC);
  ASSERT_TRUE(pipe.has_value()) << pipe.error().message();
  // With no reader left, a write to the pipe fails with EPIPE.
  pipe->read.Reset();
  struct sigaction ignore {
  }, old{};
  // By default SIGPIPE would end the whole test process before the write could return its error.
  // The old handling is put back afterwards for the other tests.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  EXPECT_EQ(WriteAll(pipe->write.get(), "lost"), EPIPE);
  ::sigaction(SIGPIPE, &old, nullptr);
}

}  // namespace
}  // namespace orx::fs
