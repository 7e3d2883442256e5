/*
 * Turns three bytes into four characters and back through a 24-bit group. The encoder treats a
 * tail of one or two bytes apart; the decoder checks the length, counts the padding, looks each
 * character up and finally tests the leftover bits. The lookup table is computed from the
 * encoder's alphabet, so the two directions cannot disagree.
 */
#include "platform/crypto/base64.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>

namespace orx::crypto {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every byte value has an entry, with -1 for those outside the alphabet. That includes "=", so
// misplaced padding fails as an ordinary illegal byte.
constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto kDecode = MakeDecodeTable();

// Blanks, control characters and bytes above ASCII are shown in hex, so a line break reads as
// "byte 0x0a".
std::string DescribeByte(unsigned char c) {
  if (c >= 0x21 && c < 0x7f) return fmt::format("'{}'", static_cast<char>(c));
  return fmt::format("byte 0x{:02x}", c);
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  // Four characters for each started group: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts matter where char is signed: a byte from 0x80 up would otherwise turn negative and
    // overwrite its neighbours' bits.
    std::uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                      static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero. For "f" (0x66) the top six bits are 25, "Z", and the next
    // six are 32, "g", giving "Zg==".
    std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

errors::Result<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) {
    return errors::Fail(fmt::format("illegal base64 data: length {} is not a multiple of 4", text.size()));
  }
  std::size_t padding = 0;
  // The length is a multiple of four here, so a second-last character exists. At most two are
  // counted; a third "=" reaches the loop and fails there.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::int8_t v = kDecode[c];
    if (v < 0) {
      return errors::Fail(fmt::format("illegal base64 data at input byte {}: {}", i, DescribeByte(c)));
    }
    group = (group << 6) | static_cast<std::uint32_t>(v);
    if (i % 4 == 3) {
      out += static_cast<char>((group >> 16) & 0xff);
      out += static_cast<char>((group >> 8) & 0xff);
      out += static_cast<char>(group & 0xff);
      group = 0;
    }
  }
  if (padding == 0) return out;
  std::size_t last = text.size() - padding - 1;
  if (padding == 2) {
    // Two characters hold 12 bits and only 8 are data. In "Zh==" the "h" is 33, whose lowest bit
    // is set, so it is refused.
    if ((group & 0xf) != 0)
      return errors::Fail(fmt::format("illegal base64 data at input byte {}: unused bits are not zero", last));
    out += static_cast<char>((group >> 4) & 0xff);
  } else {
    // Three characters hold 18 bits, of which 16 are data, leaving two that must be zero.
    if ((group & 0x3) != 0)
      return errors::Fail(fmt::format("illegal base64 data at input byte {}: unused bits are not zero", last));
    out += static_cast<char>((group >> 10) & 0xff);
    out += static_cast<char>((group >> 2) & 0xff);
  }
  return out;
}

}  // namespace orx::crypto
