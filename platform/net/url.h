// URLs: parsing of absolute URLs, the host forms they carry, and query encoding.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors/error.h"

namespace orx::net {

struct Url {
  std::string scheme;
  std::string userinfo;
  std::string host;       // as written: "h", "h:1", "[::1]:1"
  std::string path;       // percent-decoded
  std::string raw_query;  // after "?", undecoded
  std::string fragment;

  // The host without port and without the brackets of an IPv6 literal.
  std::string Hostname() const;
  // The port, or empty when the URL names none.
  std::string Port() const;
};

// Parses "scheme://[userinfo@]host[:port][/path][?query][#fragment]" (and scheme-less or
// authority-less forms, which yield an empty host). Control characters, a host with bytes
// beyond ASCII, a bad percent escape and a port that is not a number are errors.
errors::Result<Url> ParseUrl(std::string_view text);

// One path segment: letters, digits, "-_.~" and "$&+,:;=@" stay; any other byte, "/" and "%"
// included, becomes "%XX".
std::string PathEscape(std::string_view segment);
// Letters, digits, "-", "_", "." and "~" stay; a blank becomes "+"; any other byte "%XX".
std::string QueryEscape(std::string_view s);
// Pairs sorted by key in ascending byte order, written key=value and joined with "&".
std::string EncodeQuery(std::vector<std::pair<std::string, std::string>> params);

// "::1" -> "[::1]"; any other host is returned unchanged.
std::string BracketIPv6(std::string_view host);
// A host name (RFC 1123 labels of letters, digits and inner hyphens), a dotted IPv4 address or a
// bracketed IPv6 address, optionally ":port" with a port from 1 to 65535. Nothing else: no path,
// query, fragment, user information, blanks or control characters.
bool IsHostPort(std::string_view s);

}  // namespace orx::net
