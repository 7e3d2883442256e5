/*
 * Joins the test and the code under test by two pipes, Feed filling the one and Shown emptying the
 * other.
 */
#include "tests/support/pipe_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace orx::testing {

std::string ReadAvailable(int fd) {
  std::string s;
  char buf[4096];
  // An empty non-blocking pipe gives -1 with EAGAIN, which ends the loop just as end of file does.
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<std::size_t>(n));
  return s;
}

PipeStreams::PipeStreams() {
  // The display side never blocks, so that a test can read it whatever was drawn.
  if (::pipe2(in_, O_CLOEXEC) != 0 || ::pipe2(out_, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error("pipe2 failed");
  }
}

PipeStreams::~PipeStreams() {
  for (int fd : {in_[0], in_[1], out_[0], out_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

void PipeStreams::Feed(std::string_view input) {
  while (!input.empty()) {
    ssize_t n = ::write(in_[1], input.data(), input.size());
    if (n <= 0) throw std::runtime_error("feeding the input failed");
    input.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PipeStreams::EndInput() {
  ::close(in_[1]);
  // Keeps the destructor from closing the number again, which may belong to another file by then.
  in_[1] = -1;
}

std::string PipeStreams::Shown() { return ReadAvailable(out_[0]); }

}  // namespace orx::testing
