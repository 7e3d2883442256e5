// The body of an answer as its Content-Encoding says, decoded here rather than inside libcurl:
// a few kilobytes of gzip can stand for gigabytes, and libcurl would inflate a whole network
// read in one go. Here the decoded bytes come out in bounded pieces, and whoever takes them can
// stop between two pieces; the input not yet decoded is then held back for the next call.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/errors/error.h"

namespace orx::kube::transport {

class BodyDecoder {
 public:
  // The most bytes one piece holds.
  static constexpr std::size_t kPieceBytes = 16 << 10;

  // For the answer's Content-Encoding: none or "identity" passes the bytes on, "gzip" (or
  // "x-gzip") inflates them. Any other encoding is an error that names it.
  static errors::Result<BodyDecoder> For(std::string_view content_encoding);

  BodyDecoder(BodyDecoder&&) noexcept;
  BodyDecoder& operator=(BodyDecoder&&) noexcept;
  ~BodyDecoder();

  // Decodes what was held back and then `input`, handing each piece to `take`; when `take`
  // returns false it has taken its piece but wants no more now, and the rest waits in the
  // decoder. An error when the bytes are not what the encoding says.
  errors::Status Feed(std::string_view input, const std::function<bool(std::string_view)>& take);
  // Input waits to be decoded: call Feed (with nothing new) to go on.
  bool holding() const;
  // At the end of the body: an error when a compressed body stopped before its end.
  errors::Status Finish() const;

 private:
  struct Inflater;
  BodyDecoder() = default;
  errors::Status Inflate(std::string_view input, const std::function<bool(std::string_view)>& take);

  std::unique_ptr<Inflater> inflater_;  // null: the identity encoding
  std::string held_;
};

}  // namespace orx::kube::transport
