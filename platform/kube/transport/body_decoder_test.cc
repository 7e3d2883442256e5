// Decoding a body in bounded pieces, stopping between them, and refusing what is not gzip.
#include "platform/kube/transport/body_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/kube/gzip.h"

namespace orx::kube::transport {
namespace {

using kubetest::Gzip;

// Feeds `input` in pieces of `chunk` bytes and collects everything decoded.
std::string DecodeAll(BodyDecoder& decoder, const std::string& input, std::size_t chunk) {
  // A `chunk` of 0 would never advance the loop below. The last piece may be shorter, because
  // substr clamps at the end of the input.
  std::string out;
  for (std::size_t at = 0; at < input.size(); at += chunk) {
    auto fed = decoder.Feed(std::string_view(input).substr(at, chunk), [&](std::string_view piece) {
      out.append(piece);
      return true;
    });
    // EXPECT rather than ASSERT, since a fatal gtest assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(fed) << fed.error().message();
  }
  return out;
}

TEST(BodyDecoder, DecodesWhatTheEncodingNames) {
  // 17 + 100000 = 100017 bytes, more than six full pieces: passed on in one call, the body arrives
  // as six pieces of 16384 bytes and one of 1713.
  const std::string body = R"({"kind":"Status"})" + std::string(100000, ' ');
  struct Case {
    const char* encoding;
    std::string wire;
  } cases[] = {
      {"", body},
      {"identity", body},
      {"gzip", Gzip(body)},
      {" GZip ", Gzip(body)},
      {"x-gzip", Gzip(body)},
      // Concatenated members read as one body.
      {"gzip", Gzip(body.substr(0, 500)) + Gzip(body.substr(500))},
  };
  for (const auto& c : cases) {
    // Pieces of 1 and 7 bytes split the gzip header and trailer across calls, so the inflate state
    // must survive between them; 1 MiB gives the whole wire text to one Feed, joined members
    // included.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.encoding) + " in pieces of " + std::to_string(chunk));
      auto decoder = BodyDecoder::For(c.encoding);
      ASSERT_TRUE(decoder) << decoder.error().message();
      EXPECT_EQ(DecodeAll(*decoder, c.wire, chunk), body);
      EXPECT_FALSE(decoder->holding());
      EXPECT_TRUE(decoder->Finish());
    }
  }
}

// A few kilobytes that inflate to 16 MiB: the taker sees bounded pieces and can stop after any.
TEST(BodyDecoder, ABombComesOutInBoundedPiecesAndStopsWhenAsked) {
  const std::string bomb = Gzip(std::string(16 << 20, '\n'));
  ASSERT_LT(bomb.size(), 20'000u);
  auto decoder = BodyDecoder::For("gzip");
  ASSERT_TRUE(decoder);
  std::size_t taken = 0, pieces = 0;
  auto stop_after_two = [&](std::string_view piece) {
    EXPECT_LE(piece.size(), BodyDecoder::kPieceBytes);
    taken += piece.size();
    // False only for the second piece. The count then moves past 2, so the next Feed runs through
    // to the end: 2 pieces first, then the other 1022 of 1024.
    return ++pieces != 2;
  };
  ASSERT_TRUE(decoder->Feed(bomb, stop_after_two));
  EXPECT_EQ(pieces, 2u);
  // The second piece filled its buffer, so the decoder counts as holding even if zlib has already
  // consumed all of the input.
  EXPECT_TRUE(decoder->holding());
  // The rest comes out on the next call, with no new input.
  ASSERT_TRUE(decoder->Feed({}, stop_after_two));
  EXPECT_FALSE(decoder->holding());
  EXPECT_EQ(taken, std::size_t{16} << 20);
  EXPECT_TRUE(decoder->Finish());
}

TEST(BodyDecoder, StopsAlsoWhenNothingIsCompressed) {
  auto decoder = BodyDecoder::For("");
  ASSERT_TRUE(decoder);
  std::string input(3 * BodyDecoder::kPieceBytes, 'x');
  std::vector<std::size_t> sizes;
  auto take_one = [&](std::string_view piece) {
    sizes.push_back(piece.size());
    return false;
  };
  // The taker refuses after every piece, so each Feed hands out exactly one: 49152 bytes come in,
  // 16384 are taken and 32768 held.
  ASSERT_TRUE(decoder->Feed(input, take_one));
  EXPECT_TRUE(decoder->holding());
  // New input queues behind the held bytes: 32770 wait, then 16386 after this call, 2 after the
  // next and none after the last.
  ASSERT_TRUE(decoder->Feed("yz", take_one));
  ASSERT_TRUE(decoder->Feed({}, take_one));
  ASSERT_TRUE(decoder->Feed({}, take_one));
  EXPECT_FALSE(decoder->holding());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{BodyDecoder::kPieceBytes, BodyDecoder::kPieceBytes,
                                             BodyDecoder::kPieceBytes, 2u}));
}

TEST(BodyDecoder, RefusesWhatItCannotDecode) {
  auto br = BodyDecoder::For("br");
  ASSERT_FALSE(br);
  EXPECT_EQ(br.error().message(), "the server sent the response in the unsupported content encoding \"br\"");

  auto ignore = [](std::string_view) { return true; };
  auto corrupt = BodyDecoder::For("gzip");
  ASSERT_TRUE(corrupt);
  auto fed = corrupt->Feed("this is not gzip", ignore);
  ASSERT_FALSE(fed);
  // Only the start is compared, as the text in the parentheses comes from zlib.
  EXPECT_TRUE(fed.error().message().starts_with("the gzip-compressed response is corrupt (")) << fed.error().message();

  std::string whole = Gzip("{\"kind\":\"Status\"}");
  auto cut = BodyDecoder::For("gzip");
  ASSERT_TRUE(cut);
  // A gzip member ends with an eight-byte trailer, a checksum and a length. Without its last four
  // bytes all the data still decodes and Feed succeeds, so only Finish can notice the cut.
  ASSERT_TRUE(cut->Feed(whole.substr(0, whole.size() - 4), ignore));
  auto finished = cut->Finish();
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().message(), "the gzip-compressed response is cut short");

  // An empty body may name an encoding (a HEAD, a 204).
  auto empty = BodyDecoder::For("gzip");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->Finish());
}

}  // namespace
}  // namespace orx::kube::transport
