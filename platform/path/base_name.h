// The last element of a path, as a file name.
#pragma once

#include <string_view>

namespace orx::path {

// What follows the last "/", or the whole path when it has none; a path that ends in "/" gives
// "". A view into `path`.
std::string_view BaseName(std::string_view path);

}  // namespace orx::path
