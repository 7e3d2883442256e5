#include "platform/kube/transport/redact.h"

namespace orx::kube::transport {

std::string RedactURLCredentials(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    std::size_t marker = text.find("://", pos);
    if (marker == std::string_view::npos) break;
    std::size_t start = marker + 3;
    // The authority ends at the path, query, fragment, or anything that cannot be in a URL.
    std::size_t end = start;
    while (end < text.size() && text[end] != '/' && text[end] != '?' && text[end] != '#' &&
           static_cast<unsigned char>(text[end]) > ' ' && text[end] != '"' && text[end] != '\'') {
      ++end;
    }
    std::size_t at = text.substr(start, end - start).rfind('@');
    out.append(text.substr(pos, start - pos));
    if (at != std::string_view::npos) {
      out += "xxxxx";
      out.append(text.substr(start + at, end - start - at));
    } else {
      out.append(text.substr(start, end - start));
    }
    pos = end;
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace orx::kube::transport
