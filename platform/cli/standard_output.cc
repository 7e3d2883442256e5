#include "platform/cli/standard_output.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string_view>

#include "platform/fs/write_all.h"

namespace orx::cli {
namespace {

class DescriptorBuf final : public std::streambuf {
 public:
  explicit DescriptorBuf(int fd) : fd_(fd) {}
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    return Write({&ch, 1}) ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return Write({s, static_cast<std::size_t>(n)}) ? n : 0;
  }

 private:
  bool Write(std::string_view bytes) {
    if (error_ != 0) return false;
    std::cout.flush();
    std::fflush(stdout);
    error_ = fs::WriteAll(fd_, bytes);
    return error_ == 0;
  }

  int fd_;
  int error_ = 0;
};

DescriptorBuf& Buf() {
  static DescriptorBuf buf(STDOUT_FILENO);
  return buf;
}

}  // namespace

std::ostream& StandardOutput() {
  static std::ostream out(&Buf());
  return out;
}

int StandardOutputError() { return Buf().error(); }

}  // namespace orx::cli
