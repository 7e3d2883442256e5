/*
 * Checks the PEM form of public keys from both sides. The written text is first taken apart by
 * line and by byte without the parser under test; the parser then gets that text, the other
 * accepted layouts, changed line breaks and damaged blocks. Small helpers turn the shared test
 * keys into PEM, and most bad inputs are edits of one good block.
 */
#include "platform/crypto/public_key_pem.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <sstream>
#include <vector>

#include "platform/crypto/base64.h"
#include "platform/crypto/pem.h"
#include "platform/crypto/test_keys.h"

namespace orx::crypto {
namespace {

using testing::Key1024;
using testing::Key2048;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A minimal DER reader, independent of OpenSSL: one tag and length at `pos`.
std::string ReadTlv(const std::string& der, std::size_t& pos, unsigned char tag) {
  EXPECT_LT(pos + 2, der.size() + 1);
  EXPECT_EQ(static_cast<unsigned char>(der[pos]), tag);
  std::size_t len = static_cast<unsigned char>(der[pos + 1]);
  pos += 2;
  // With the top bit set, the low seven bits count the length bytes that follow, high byte first:
  // 0x82 0x01 0x0A means two bytes and a length of 1 * 256 + 10 = 266.
  if (len & 0x80) {
    std::size_t n = len & 0x7f;
    len = 0;
    for (std::size_t i = 0; i < n; ++i) len = (len << 8) | static_cast<unsigned char>(der[pos++]);
  }
  std::string value = der.substr(pos, len);
  // `pos` ends just past the value, so a caller can compare it with the size to show that nothing
  // follows.
  pos += len;
  return value;
}

std::string Pem(const PrivateKey& key) {
  auto pub = key.Public();
  EXPECT_TRUE(pub.has_value());
  auto pem = EncodePublicKeyPem(*pub);
  EXPECT_TRUE(pem.has_value());
  return pem.value_or("");
}

// Uses OpenSSL directly, since the code under test writes only the PKCS #1 layout.
std::string SpkiPem(const PrivateKey& key) {
  unsigned char* der = nullptr;
  // With `der` null, OpenSSL allocates the buffer, which must be freed once PemEncode has made its
  // text.
  int len = i2d_PUBKEY(key.native(), &der);
  EXPECT_GT(len, 0);
  std::string out = PemEncode("PUBLIC KEY", std::string(reinterpret_cast<char*>(der), static_cast<std::size_t>(len)));
  OPENSSL_free(der);
  return out;
}

TEST(PublicKeyPemTest, LayoutIsLabelledBlockOf64CharacterLines) {
  std::string pem = Pem(Key2048());
  ASSERT_FALSE(pem.empty());
  EXPECT_EQ(pem.back(), '\n');
  EXPECT_EQ(pem.find('\r'), std::string::npos);
  auto lines = Lines(pem);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "-----BEGIN PUBLIC KEY-----");
  EXPECT_EQ(lines.back(), "-----END PUBLIC KEY-----");
  std::string body;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    // The last body line is at index size - 2 and may be short, so this condition leaves it out.
    if (i + 2 < lines.size()) {
      EXPECT_EQ(lines[i].size(), 64u) << "line " << i;
    }
    EXPECT_LE(lines[i].size(), 64u);
    EXPECT_FALSE(lines[i].empty());
    body += lines[i];
  }
  // A 2048-bit PKCS #1 body is 270 bytes: 360 Base64 characters, so five full lines and one of 40.
  EXPECT_EQ(lines.size(), 8u);
  // Index 6 is the last body line: 0 is the begin line, 1 to 5 are the full lines and 7 is the end
  // line.
  EXPECT_EQ(lines[6].size(), 40u);

  auto der = Base64Decode(body);
  ASSERT_TRUE(der.has_value());
  std::size_t pos = 0;
  std::string seq = ReadTlv(*der, pos, 0x30);
  EXPECT_EQ(pos, der->size()) << "one SEQUENCE and nothing after it";
  std::size_t inner = 0;
  std::string modulus = ReadTlv(seq, inner, 0x02);
  std::string exponent = ReadTlv(seq, inner, 0x02);
  EXPECT_EQ(inner, seq.size()) << "exactly two INTEGERs: PKCS #1, not SubjectPublicKeyInfo";
  ASSERT_EQ(modulus.size(), 257u);  // leading zero byte and 2048 bits
  EXPECT_EQ(modulus[0], '\0');
  // A 2048-bit modulus has its top bit set, and DER integers are signed, so the zero byte before
  // it keeps the value positive.
  EXPECT_NE(static_cast<unsigned char>(modulus[1]) & 0x80, 0);
  // The bytes 01 00 01 are 65537. The explicit length of 3 is needed because the literal would
  // otherwise stop at its zero byte.
  EXPECT_EQ(exponent, std::string("\x01\x00\x01", 3));
}

TEST(PublicKeyPemTest, ParsesWhatItWritesWithSizeAndExponent) {
  auto parsed = ParsePublicKeyPem(Pem(Key2048()));
  ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
  EXPECT_EQ(parsed->label, "PUBLIC KEY");
  EXPECT_EQ(parsed->form, PublicKeyForm::kPkcs1);
  EXPECT_EQ(parsed->bits, 2048);
  auto e = parsed->key.PublicExponent();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(*e, 65537u);
  auto mine = Key2048().Public();
  ASSERT_TRUE(mine.has_value());
  // EVP_PKEY_eq can also return negative values for keys it cannot compare, so the result is
  // checked against 1 and not just for being non-zero.
  EXPECT_EQ(EVP_PKEY_eq(parsed->key.native(), mine->native()), 1);
}

TEST(PublicKeyPemTest, AcceptsOtherLayoutsAndReportsTheirSize) {
  std::string pkcs1 = Pem(Key1024());
  struct Case {
    std::string name, text, label;
    PublicKeyForm form;
  } cases[] = {
      {"subject public key info", SpkiPem(Key2048()), "PUBLIC KEY", PublicKeyForm::kSubjectPublicKeyInfo},
      {"RSA PUBLIC KEY label", PemEncode("RSA PUBLIC KEY", *Key2048().Public()->Pkcs1Der()), "RSA PUBLIC KEY",
       PublicKeyForm::kPkcs1},
  };
  for (const auto& c : cases) {
    auto parsed = ParsePublicKeyPem(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.name << ": " << parsed.error().message();
    EXPECT_EQ(parsed->label, c.label) << c.name;
    EXPECT_EQ(parsed->form, c.form) << c.name;
    EXPECT_EQ(parsed->bits, 2048) << c.name;
  }
  // The parser reports the size but sets no minimum, so the 1024-bit key must parse too.
  auto small = ParsePublicKeyPem(pkcs1);
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->bits, 1024);
}

TEST(PublicKeyPemTest, ToleratesCrLfLongLinesAndSurroundingWhiteSpace) {
  std::string pem = Pem(Key2048());
  std::string crlf;
  for (char c : pem) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  auto lines = Lines(pem);
  std::string one_line = lines.front() + "\n";
  // Joining the body lines without breaks gives a single Base64 line of 360 characters.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) one_line += lines[i];
  one_line += "\n" + lines.back() + "\n";
  for (const std::string& text : {crlf, one_line, "\n  " + pem + "\n\n"}) {
    auto parsed = ParsePublicKeyPem(text);
    ASSERT_TRUE(parsed.has_value()) << text << parsed.error().message();
    EXPECT_EQ(parsed->bits, 2048);
  }
}

TEST(PublicKeyPemTest, RejectsMalformedOrForeignBlocks) {
  std::string pem = Pem(Key2048());
  // Edits a copy of the good block at the first match. `from` must occur in it, or find returns
  // npos and std::string::replace throws.
  auto replace = [&](std::string from, std::string to) {
    std::string s = pem;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  auto lines = Lines(pem);
  // A P-256 key in a well-formed SubjectPublicKeyInfo gets past the PEM layer and d2i_PUBKEY, so
  // it reaches the check for the RSA type.
  EVP_PKEY* ec = EVP_EC_gen("P-256");
  ASSERT_NE(ec, nullptr);
  unsigned char* ec_der = nullptr;
  int ec_len = i2d_PUBKEY(ec, &ec_der);
  std::string ec_pem =
      PemEncode("PUBLIC KEY", std::string(reinterpret_cast<char*>(ec_der), static_cast<std::size_t>(ec_len)));
  OPENSSL_free(ec_der);
  EVP_PKEY_free(ec);

  // The cases fail at different depths. "other label" changes only the begin line, so it is
  // refused as a mismatch with the end line. "truncated body" keeps 64 characters, valid Base64
  // for 48 bytes, so it is the DER readers that refuse it. "garbage DER" is a SEQUENCE holding the
  // single INTEGER 1, where an RSA public key needs two.
  const std::pair<std::string, std::string> cases[] = {
      {"empty", ""},
      {"no begin line", pem.substr(pem.find('\n') + 1)},
      {"no end line", pem.substr(0, pem.rfind("-----END"))},
      {"other label", replace("BEGIN PUBLIC KEY", "BEGIN PRIVATE KEY")},
      {"mismatched end label", replace("END PUBLIC KEY", "END RSA PUBLIC KEY")},
      {"body not base64", replace(lines[1].substr(0, 4), "*&^%")},
      {"truncated body", lines.front() + "\n" + lines[1] + "\n" + lines.back() + "\n"},
      {"header", replace("-----\n", "-----\nProc-Type: 4,ENCRYPTED\n")},
      {"data after the block", pem + "more\n"},
      {"two blocks", pem + pem},
      {"not an RSA key", ec_pem},
      {"garbage DER", PemEncode("PUBLIC KEY", "\x30\x03\x02\x01\x01")},
  };
  for (const auto& [name, text] : cases) {
    auto parsed = ParsePublicKeyPem(text);
    EXPECT_FALSE(parsed.has_value()) << name;
    if (!parsed) {
      EXPECT_FALSE(parsed.error().message().empty()) << name;
    }
  }
}

}  // namespace
}  // namespace orx::crypto
