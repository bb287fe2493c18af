/*
 * Checks the MD5 class against known digests, for input given whole or in pieces, and for calls
 * made too early or too late. A digest needs the order that digestOf follows: update, then
 * finalize, then hexdigest.
 */
#include "framework/MD5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string digestOf(const std::string& data) {
  MD5 md5;
  md5.update(data.data(), static_cast<std::uint32_t>(data.size()));
  return md5.finalize().hexdigest();
}

struct Vector {
  const char* input;
  const char* digest;
};

class Rfc1321 : public ::testing::TestWithParam<Vector> {};

TEST_P(Rfc1321, Digest) { EXPECT_EQ(digestOf(GetParam().input), GetParam().digest); }

INSTANTIATE_TEST_SUITE_P(
    MD5, Rfc1321,
    ::testing::Values(
        Vector{"", "d41d8cd98f00b204e9800998ecf8427e"}, Vector{"a", "0cc175b9c0f1b6a831c399e269772661"},
        Vector{"abc", "900150983cd24fb0d6963f7d28e17f72"},
        Vector{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        Vector{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        Vector{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        Vector{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
               "57edf4a22be3c955ac49da2e2107b67a"}));

TEST(MD5, SameDigestForAnySplit) {
  std::string data(1000, '\0');
  std::uint32_t seed = 12345;
  // A fixed seed gives the same bytes on every run. The unsigned product wraps around by
  // definition, and the top eight bits become the next byte.
  for (char& c : data) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  const std::string whole = digestOf(data);

  // Pieces around the block size, and odd sizes, in turn.
  const std::vector<std::vector<std::uint32_t>> splits = {
      {1}, {63}, {64}, {65}, {55, 1, 8}, {56}, {127, 3}, {0, 7, 0, 200}, {999}};
  // Each list is repeated until the data is used up, and the last piece is cut to fit: {999} gives
  // 999 and then 1. A list needs at least one nonzero piece, or the loop would never end.
  for (const auto& pieces : splits) {
    MD5 md5;
    std::size_t pos = 0;
    for (std::size_t i = 0; pos < data.size(); ++i) {
      const std::size_t n = std::min<std::size_t>(pieces[i % pieces.size()], data.size() - pos);
      md5.update(data.data() + pos, static_cast<std::uint32_t>(n));
      pos += n;
    }
    EXPECT_EQ(md5.finalize().hexdigest(), whole) << "first piece " << pieces.front();
  }
}

TEST(MD5, MillionAs) {
  MD5 md5;
  const std::string chunk(1000, 'a');
  // Each piece of 1000 bytes is 15 blocks of 64 and 40 bytes more, so input is carried over
  // between calls.
  for (int i = 0; i < 1000; ++i) md5.update(chunk.data(), 1000);
  EXPECT_EQ(md5.finalize().hexdigest(), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(MD5, DigestOnlyOnceFinalized) {
  MD5 md5;
  md5.update("abc", 3);
  // Before finalize the digest reads as empty text, not as a partial result.
  EXPECT_EQ(md5.hexdigest(), "");
  md5.finalize();
  // Later input and a second finalize leave the digest as it is.
  md5.update("x", 1);
  md5.finalize();
  EXPECT_EQ(md5.hexdigest(), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
