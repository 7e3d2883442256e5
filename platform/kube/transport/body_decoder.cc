#include "platform/kube/transport/body_decoder.h"

#include <fmt/format.h>
#include <zlib.h>

#include "platform/text/quote.h"
#include "platform/text/unicode.h"

namespace orx::kube::transport {

// On the heap, so that the stream's own pointer to itself survives a move of the decoder.
struct BodyDecoder::Inflater {
  z_stream z{};
  bool ready = false;           // inflateInit2 succeeded
  bool started = false;         // some input came
  bool member_ended = false;    // the last gzip member read so far is complete
  bool output_pending = false;  // the last call filled its output: zlib may have more

  ~Inflater() {
    if (ready) inflateEnd(&z);
  }
};

errors::Result<BodyDecoder> BodyDecoder::For(std::string_view content_encoding) {
  std::string name = text::ToLower(text::TrimSpace(content_encoding));
  BodyDecoder decoder;
  if (name.empty() || name == "identity") return decoder;
  if (name != "gzip" && name != "x-gzip") {
    return errors::Fail(
        fmt::format("the server sent the response in the unsupported content encoding {}", text::Quote(name)));
  }
  decoder.inflater_ = std::make_unique<Inflater>();
  // 16 + the largest window: a gzip wrapper, not a raw or zlib one.
  if (inflateInit2(&decoder.inflater_->z, 16 + MAX_WBITS) != Z_OK) return errors::Fail("cannot set up gzip decoding");
  decoder.inflater_->ready = true;
  return decoder;
}

BodyDecoder::BodyDecoder(BodyDecoder&&) noexcept = default;
BodyDecoder& BodyDecoder::operator=(BodyDecoder&&) noexcept = default;
BodyDecoder::~BodyDecoder() = default;

bool BodyDecoder::holding() const { return !held_.empty() || (inflater_ && inflater_->output_pending); }

errors::Status BodyDecoder::Feed(std::string_view input, const std::function<bool(std::string_view)>& take) {
  std::string waiting;
  if (!held_.empty()) {
    waiting = std::move(held_);
    held_.clear();
    waiting.append(input);
    input = waiting;
  }
  if (inflater_) return Inflate(input, take);
  while (!input.empty()) {
    auto piece = input.substr(0, kPieceBytes);
    input.remove_prefix(piece.size());
    if (!take(piece)) {
      held_.assign(input);
      return {};
    }
  }
  return {};
}

errors::Status BodyDecoder::Inflate(std::string_view input, const std::function<bool(std::string_view)>& take) {
  Inflater& f = *inflater_;
  z_stream& z = f.z;
  if (!input.empty()) f.started = true;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = static_cast<uInt>(input.size());
  unsigned char out[kPieceBytes];
  for (;;) {
    if (f.member_ended) {
      if (z.avail_in == 0) return {};
      // Another member follows, as in concatenated gzip files.
      inflateReset(&z);
      f.member_ended = false;
    }
    if (z.avail_in == 0 && !f.output_pending) return {};
    z.next_out = out;
    z.avail_out = sizeof out;
    int rc = inflate(&z, Z_NO_FLUSH);
    std::size_t produced = sizeof out - z.avail_out;
    f.output_pending = z.avail_out == 0;
    if (rc == Z_STREAM_END) {
      f.member_ended = true;
      f.output_pending = false;
    } else if (rc == Z_BUF_ERROR) {
      // Nothing could be done: zlib needs more input.
      f.output_pending = false;
    } else if (rc != Z_OK) {
      return errors::Fail(fmt::format("the gzip-compressed response is corrupt ({})", z.msg ? z.msg : "no detail"));
    }
    if (produced > 0 && !take(std::string_view(reinterpret_cast<const char*>(out), produced))) {
      held_.assign(reinterpret_cast<const char*>(z.next_in), z.avail_in);
      return {};
    }
    if (rc == Z_BUF_ERROR) return {};
  }
}

errors::Status BodyDecoder::Finish() const {
  // An empty body (a HEAD, a 204) may still name an encoding.
  if (!inflater_ || !inflater_->started) return {};
  if (!inflater_->member_ended || holding()) return errors::Fail("the gzip-compressed response is cut short");
  return {};
}

}  // namespace orx::kube::transport
