/*
 * Single characters come through overflow and longer runs through xsputn; both end in Write, which
 * keeps the first error.
 */
#include "platform/boundary/descriptor_stream.h"

#include "platform/boundary/standard_streams.h"
#include "platform/fs/write_all.h"

namespace orx::boundary {

DescriptorBuf::int_type DescriptorBuf::overflow(int_type c) {
  // An eof argument carries no character to write, and returning eof would mean failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  char ch = traits_type::to_char_type(c);
  return Write({&ch, 1}) ? c : traits_type::eof();
}

std::streamsize DescriptorBuf::xsputn(const char* s, std::streamsize n) {
  return Write({s, static_cast<std::size_t>(n)}) ? n : 0;
}

bool DescriptorBuf::Write(std::string_view bytes) {
  if (error_ != 0) return false;
  FlushStandardStreams();
  error_ = fs::WriteAll(fd_, bytes);
  return error_ == 0;
}

}  // namespace orx::boundary
