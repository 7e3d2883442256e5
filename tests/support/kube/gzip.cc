/*
 * Compresses a whole string with one deflate call into a buffer sized for the worst case.
 */
#include "tests/support/kube/gzip.h"

#include <zlib.h>

#include <cstdlib>

namespace orx::kubetest {

std::string Gzip(std::string_view data) {
  z_stream z{};
  // Adding 16 to the window bits selects the gzip header and trailer instead of zlib's.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  // Cuts the worst-case buffer to the bytes written.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace orx::kubetest
