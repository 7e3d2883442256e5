/*
 * Writes and reads a single PEM block, leaving the Base64 itself to the base64 helpers. Decoding
 * trims the whole text, splits it into lines, takes the label from the first, joins the body lines
 * up to an end line with the same label, and decodes them in one go. The lines and labels are
 * views into the caller's text; the returned block holds its own strings.
 */
#include "platform/crypto/pem.h"

#include <fmt/format.h>

#include <vector>

#include "platform/crypto/base64.h"

namespace orx::crypto {
namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> SplitLines(std::string_view s) {
  std::vector<std::string_view> lines;
  while (!s.empty()) {
    auto nl = s.find('\n');
    std::string_view line = s.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    s.remove_prefix(nl + 1);
  }
  return lines;
}

// The label of a "-----BEGIN X-----" or "-----END X-----" line, or nothing.
bool LineLabel(std::string_view line, std::string_view prefix, std::string_view* label) {
  line = TrimBlanks(line);
  // A begin line needs at least 11 + 5 = 16 characters, so the label length computed below cannot
  // wrap; exactly 16 gives an empty label, which PemDecode refuses.
  if (line.size() < prefix.size() + kDashes.size() || !line.starts_with(prefix) || !line.ends_with(kDashes))
    return false;
  *label = line.substr(prefix.size(), line.size() - prefix.size() - kDashes.size());
  return true;
}

}  // namespace

std::string PemEncode(std::string_view label, std::string_view der) {
  std::string body = Base64Encode(der);
  std::string out = fmt::format("-----BEGIN {}-----\n", label);
  for (std::size_t i = 0; i < body.size(); i += 64) {
    // append stops at the end of the body, so 100 characters give one line of 64 and one of 36.
    out.append(body, i, 64);
    out += '\n';
  }
  out += fmt::format("-----END {}-----\n", label);
  return out;
}

errors::Result<PemBlock> PemDecode(std::string_view text) {
  auto lines = SplitLines(TrimBlanks(text));
  std::string_view label;
  if (lines.empty() || !LineLabel(lines.front(), kBegin, &label)) return errors::Fail("PEM: no begin line");
  if (label.empty()) return errors::Fail("PEM: empty label");
  std::string body;
  std::size_t i = 1;
  for (; i < lines.size(); ++i) {
    std::string_view end_label;
    if (LineLabel(lines[i], kEnd, &end_label)) {
      if (end_label != label) {
        return errors::Fail(fmt::format("PEM: end line label \"{}\" does not match \"{}\"", end_label, label));
      }
      break;
    }
    std::string_view line = TrimBlanks(lines[i]);
    // No Base64 character is a colon, so this test refuses no valid body line.
    if (line.find(':') != std::string_view::npos) return errors::Fail("PEM: headers are not supported");
    if (line.starts_with(kDashes)) return errors::Fail("PEM: unexpected line in the body");
    body += line;
  }
  if (i >= lines.size()) return errors::Fail("PEM: no end line");
  // The loop left `i` at the end line, and trailing blanks were trimmed before splitting, so even
  // a second block counts as extra data.
  if (i + 1 != lines.size()) return errors::Fail("PEM: data after the end line");
  auto der = Base64Decode(body);
  if (!der) return errors::Fail(errors::Wrap("PEM body", der.error()));
  if (der->empty()) return errors::Fail("PEM: empty body");
  return PemBlock{std::string(label), std::move(*der)};
}

}  // namespace orx::crypto
