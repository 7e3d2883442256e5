// Compressing test bodies the way a server would send them with Content-Encoding: gzip.
#pragma once

#include <string>
#include <string_view>

namespace orx::kubetest {

// One gzip member holding `data`, at the best compression (a run of one byte shrinks about a
// thousand times).
std::string Gzip(std::string_view data);

}  // namespace orx::kubetest
