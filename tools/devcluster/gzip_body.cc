/*
 * Keeps one zlib stream open across Compress calls, so their outputs joined in order form a single
 * gzip member; if zlib cannot start, every call returns an empty string.
 */
#include "tools/devcluster/gzip_body.h"

namespace orx::devcluster {

GzipBody::GzipBody() {
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  ready_ = deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

GzipBody::~GzipBody() {
  if (ready_) deflateEnd(&z_);
}

std::string GzipBody::Compress(std::string_view data, bool finish) {
  std::string out;
  if (!ready_) return out;
  z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z_.avail_in = static_cast<uInt>(data.size());
  unsigned char buffer[16384];
  int rc = Z_OK;
  // A full buffer may mean that more output is waiting, so the loop ends only when deflate leaves
  // room or stops returning Z_OK.
  do {
    z_.next_out = buffer;
    z_.avail_out = sizeof buffer;
    rc = deflate(&z_, finish ? Z_FINISH : Z_SYNC_FLUSH);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - z_.avail_out);
  } while (z_.avail_out == 0 && rc == Z_OK);
  return out;
}

std::string Gzip(std::string_view data) { return GzipBody().Compress(data, true); }

}  // namespace orx::devcluster
