// A body compressed with gzip as it goes. Every piece is flushed, so what was written is not
// held back until more follows.
#pragma once

#include <zlib.h>

#include <string>
#include <string_view>

namespace orx::devcluster {

class GzipBody {
 public:
  GzipBody();
  ~GzipBody();
  GzipBody(const GzipBody&) = delete;
  GzipBody& operator=(const GzipBody&) = delete;

  // The compressed bytes for `data`; `finish` ends the gzip member.
  std::string Compress(std::string_view data, bool finish);

 private:
  z_stream z_{};
  bool ready_ = false;
};

// `data` as one whole gzip member.
std::string Gzip(std::string_view data);

}  // namespace orx::devcluster
