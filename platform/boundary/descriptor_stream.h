// An output stream on a descriptor, so that a stream of the boundary can be handed to code that
// writes to a std::ostream.
#pragma once

#include <ostream>
#include <streambuf>
#include <string_view>

namespace orx::boundary {

// Unbuffered: every write goes to the descriptor at once, after what the C and C++ standard
// streams hold, so output keeps its order with lines written other ways. After a failed write
// it writes nothing more.
class DescriptorBuf final : public std::streambuf {
 public:
  explicit DescriptorBuf(int fd) : fd_(fd) {}
  // The errno of the first write that failed, or 0.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  bool Write(std::string_view bytes);

  int fd_;
  int error_ = 0;
};

class DescriptorStream final : public std::ostream {
 public:
  explicit DescriptorStream(int fd) : std::ostream(nullptr), buf_(fd) { rdbuf(&buf_); }
  int error() const { return buf_.error(); }

 private:
  DescriptorBuf buf_;
};

}  // namespace orx::boundary
