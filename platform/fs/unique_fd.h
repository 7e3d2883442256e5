// An owned file descriptor, closed when its owner goes away.
//
//   fs::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
//   if (!fd) return errors::Fail(errors::FromErrno("open " + path, errno));
//   ::read(fd.get(), buffer, sizeof buffer);
#pragma once

#include <utility>

#include "platform/errors/error.h"

namespace orx::fs {

class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes `fd` over; a negative value stands for none.
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  explicit operator bool() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // Gives the descriptor up without closing it.
  int Release() { return std::exchange(fd_, -1); }
  // Closes the descriptor held, if any, and takes `fd` over.
  void Reset(int fd = -1);
  // Closes now and returns what close(2) reported: 0, or its errno. For a file just written,
  // where a failed close can mean lost data.
  int Close();

 private:
  int fd_ = -1;
};

// The two ends of a new pipe; `flags` as pipe2 takes them (O_CLOEXEC, O_NONBLOCK).
struct Pipe {
  UniqueFd read;
  UniqueFd write;
};
errors::Result<Pipe> MakePipe(int flags);

}  // namespace orx::fs
