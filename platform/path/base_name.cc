/*
 * Cuts a path after its last slash, without copying.
 */
#include "platform/path/base_name.h"

namespace orx::path {

std::string_view BaseName(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace orx::path
