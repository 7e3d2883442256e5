/*
 * Parses URLs, escapes text for paths and queries, and validates host:port strings. ParseUrl cuts
 * the text from the outside in: fragment, scheme, query, authority, and what remains is the path.
 * Host and port stay together in one string, which Hostname and Port split again on demand through
 * SplitHostPort. IsHostPort does not go through ParseUrl and is stricter: it also checks the
 * port's range and the form of the host name.
 */
#include "platform/net/url.h"

#include <arpa/inet.h>
#include <fmt/format.h>

#include <algorithm>

#include "platform/text/ascii.h"
#include "platform/text/quote.h"

namespace orx::net {

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "+" stays a plus, because this decodes paths and not form data.
errors::Result<std::string> PercentDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must lie inside the text: in "%2" the index i + 2 equals the size, so it is an
    // error.
    if (i + 2 >= s.size() || HexValue(s[i + 1]) < 0 || HexValue(s[i + 2]) < 0) {
      return errors::Fail(
          fmt::format("invalid URL escape {}", text::Quote(s.substr(i, std::min<std::size_t>(3, s.size() - i)))));
    }
    // "%2B" gives 2 * 16 + 11 = 43, a "+". The output is not scanned again, so "%252F" becomes
    // "%2F" and not "/".
    out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
    i += 2;
  }
  return out;
}

// Splits "host[:port]" into the two; brackets stay on an IPv6 host.
std::pair<std::string_view, std::string_view> SplitHostPort(std::string_view host) {
  // Inside brackets colons belong to the address, so the port is looked for after "]" alone.
  if (!host.empty() && host.front() == '[') {
    auto close = host.find(']');
    if (close == std::string_view::npos) return {host, {}};
    auto rest = host.substr(close + 1);
    if (!rest.empty() && rest.front() == ':') return {host.substr(0, close + 1), rest.substr(1)};
    return {host.substr(0, close + 1), {}};
  }
  // The last colon counts, so a bare "::1" splits into ":" and "1"; an IPv6 host needs its
  // brackets here.
  auto colon = host.rfind(':');
  if (colon == std::string_view::npos) return {host, {}};
  return {host.substr(0, colon), host.substr(colon + 1)};
}

// True for empty text as well; a caller that needs at least one digit must test for that itself.
bool AllDigits(std::string_view s) { return std::all_of(s.begin(), s.end(), text::IsDigit); }

bool IsIPv6Literal(std::string_view s) {
  // inet_pton wants a terminated string, which a view does not promise.
  std::string text(s);
  in6_addr addr{};
  return inet_pton(AF_INET6, text.c_str(), &addr) == 1;
}

}  // namespace

std::string Url::Hostname() const {
  auto [h, port] = SplitHostPort(host);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') return std::string(h.substr(1, h.size() - 2));
  return std::string(h);
}

std::string Url::Port() const { return std::string(SplitHostPort(host).second); }

errors::Result<Url> ParseUrl(std::string_view text) {
  auto fail = [&](std::string_view why) { return errors::Fail(fmt::format("parse {}: {}", text::Quote(text), why)); };
  // Read as unsigned, bytes from 0x80 up do not turn negative and pass for control characters.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return fail("net/url: invalid control character in URL");
  }
  Url url;
  std::string_view rest = text;
  // The fragment goes first because "#" ends everything before it: a "?" or "/" that follows
  // belongs to the fragment.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  // A scheme is letters first, then letters, digits, "+", "-" or ".", ended by ":".
  if (auto colon = rest.find(':'); colon != std::string_view::npos && colon > 0) {
    auto candidate = rest.substr(0, colon);
    bool is_scheme = std::isalpha(static_cast<unsigned char>(candidate[0])) &&
                     std::all_of(candidate.begin(), candidate.end(), [](char c) {
                       return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
                     });
    // Text before the colon that is no scheme stays in place, so "/a:b" remains a path. Without
    // "//", "h:1" reads as scheme "h" and path "1".
    if (is_scheme) {
      url.scheme = std::string(candidate);
      std::transform(url.scheme.begin(), url.scheme.end(), url.scheme.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      rest = rest.substr(colon + 1);
    }
  } else if (colon == 0) {
    return fail("missing protocol scheme");
  }
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    url.raw_query = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  if (rest.starts_with("//")) {
    rest = rest.substr(2);
    auto slash = rest.find('/');
    auto authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    // The last "@" divides, so "a@b@h" has the host "h" and the user information "a@b".
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
      url.userinfo = std::string(authority.substr(0, at));
      authority = authority.substr(at + 1);
    }
    auto [h, port] = SplitHostPort(authority);
    // The test for "]" comes first: for a lone "[" the length h.size() - 2 would wrap around.
    if (!h.empty() && h.front() == '[' && (h.back() != ']' || !IsIPv6Literal(h.substr(1, h.size() - 2)))) {
      return fail("invalid IPv6 host");
    }
    // This looks at the characters and not the range: 99999 passes here, while IsHostPort refuses
    // it.
    if (authority.size() > h.size() && !AllDigits(port)) {
      return fail(fmt::format("invalid port {} after host", text::Quote(fmt::format(":{}", port))));
    }
    for (char c : h) {
      // A host is ASCII: other bytes would reach the resolver, the TLS check and the terminal as
      // names nobody can see for what they are.
      if (static_cast<unsigned char>(c) >= 0x80) {
        return fail(fmt::format("invalid byte {} in host name", text::Quote(std::string(1, c))));
      }
      if (c == ' ' || c == '%' || c == '<' || c == '>' || c == '"' || c == '{' || c == '}' || c == '|' || c == '\\' ||
          c == '^' || c == '`') {
        return fail(fmt::format("invalid character {} in host name", text::Quote(std::string(1, c))));
      }
    }
    url.host = std::string(authority);
  }
  // Decoded after all the cuts, so an escaped "/", "?" or "#" cannot act as a separator.
  auto path = PercentDecode(rest);
  if (!path) return fail(path.error().message());
  url.path = std::move(*path);
  return url;
}

std::string PathEscape(std::string_view segment) {
  static constexpr std::string_view kKeep = "$&+,:;=@";
  std::string out;
  for (unsigned char c : segment) {
    if (IsUnreserved(c) || kKeep.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      // Works on bytes, so a two-byte UTF-8 letter becomes two escapes, such as "%C3%A9".
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

std::string QueryEscape(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (IsUnreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      // A literal plus takes the branch below and becomes "%2B", which keeps it distinct from a
      // blank.
      out += '+';
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

std::string EncodeQuery(std::vector<std::pair<std::string, std::string>> params) {
  // Stable, so values under the same key keep the caller's order.
  std::stable_sort(params.begin(), params.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [key, value] : params) {
    if (!out.empty()) out += '&';
    out += QueryEscape(key);
    out += '=';
    out += QueryEscape(value);
  }
  return out;
}

std::string BracketIPv6(std::string_view host) {
  // A host that already has brackets is no literal to inet_pton and so does not get a second pair.
  if (host.find(':') != std::string_view::npos && IsIPv6Literal(host)) return fmt::format("[{}]", host);
  return std::string(host);
}

namespace {

// Letters, digits and inner hyphens, 1 to 63 of them.
bool IsHostLabel(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
  return std::all_of(label.begin(), label.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
}

// Four decimal numbers from 0 to 255, without leading zeros.
bool IsIPv4Literal(std::string_view s) {
  for (int part = 0; part < 4; ++part) {
    auto dot = s.find('.');
    // The first three numbers need a dot after them and the fourth must have none: "1.2.3" fails
    // at the third, "1.2.3.4.5" at the fourth.
    if ((part < 3) != (dot != std::string_view::npos)) return false;
    auto digits = s.substr(0, dot);
    if (digits.empty() || digits.size() > 3 || !AllDigits(digits)) return false;
    // At most three digits get here, so stoi cannot throw.
    if ((digits.size() > 1 && digits.front() == '0') || std::stoi(std::string(digits)) > 255) return false;
    if (dot != std::string_view::npos) s.remove_prefix(dot + 1);
  }
  return true;
}

// RFC 1123 labels joined by dots, at most 253 bytes, an optional root dot at the end. A name
// whose last label is all digits would read as a malformed address, so it is none.
bool IsHostName(std::string_view s) {
  // One dot goes, before the length is measured; "a.." still fails on the empty label that is
  // left.
  if (s.ends_with('.')) s.remove_suffix(1);
  if (s.empty() || s.size() > 253) return false;
  std::string_view last;
  while (true) {
    auto dot = s.find('.');
    last = s.substr(0, dot);
    if (!IsHostLabel(last)) return false;
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return !AllDigits(last);
}

}  // namespace

bool IsHostPort(std::string_view s) {
  auto [h, port] = SplitHostPort(s);
  if (h.empty()) return false;
  // Comparing lengths tells "h" from "h:", since the port is empty in both. It also catches stray
  // text after "]".
  if (s.size() > h.size()) {
    if (port.empty() || port.size() > 5 || !AllDigits(port)) return false;
    int number = std::stoi(std::string(port));
    if (number < 1 || number > 65535) return false;
  }
  if (h.front() == '[') return h.back() == ']' && IsIPv6Literal(h.substr(1, h.size() - 2));
  return IsIPv4Literal(h) || IsHostName(h);
}

}  // namespace orx::net
