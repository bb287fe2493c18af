/*
 * Computes an MD5 digest incrementally. update gathers input in a 64-byte buffer and passes each
 * full block to transform, which mixes it into the four state words. finalize feeds the padding
 * and the length through the same update path, then copies the state into the digest that
 * hexdigest prints. Once finalized, the object takes no more input, and no method resets it, so
 * each message needs a new object.
 */
#include "framework/MD5.h"

#include <cstring>

namespace {

// n must lie between 1 and 31, because shifting a 32-bit value by 32 is undefined. The steps use 4
// to 23.
inline std::uint32_t rotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Least significant byte first, whatever the machine's byte order: the bytes 01 02 03 04 give
// 0x04030201. Assembling the word from bytes also means that p needs no alignment, so transform
// can read straight from the caller's data.
inline std::uint32_t load32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The inverse of load32. The message length and the digest are both stored in this order.
inline void store32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// The four auxiliary functions of the rounds, in the forms that need fewest operations.
inline std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); }
// Picks bit by bit: x where z has a 1, y where z has a 0. F does the same with x as the selector,
// between y and z.
inline std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (z & (x ^ y)); }
inline std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
inline std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

// One step of the digest: a is replaced, while b, c and d are only read. The round function is a
// template argument, so each call names its function at compile time and no pointer is passed at
// run time.
template <std::uint32_t (*Fn)(std::uint32_t, std::uint32_t, std::uint32_t)>
inline void step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x, int s,
                 std::uint32_t t) {
  a = rotateLeft(a + Fn(b, c, d) + x + t, s) + b;
}

// One 1 bit followed by zeros; the elements not listed are zero. 64 bytes are enough, since
// finalize asks for at most 64, when 56 bytes are already buffered.
constexpr unsigned char padding[64] = {0x80};

}  // namespace

MD5::MD5() : finalized_(false), buffer_{}, count_{0, 0}, state_{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u},
             digest_{} {}

void MD5::update(const char* bytes, std::uint32_t length) {
  update(reinterpret_cast<const unsigned char*>(bytes), length);
}

void MD5::update(const unsigned char* bytes, std::uint32_t length) {
  // The zero-length check comes before any use of bytes, so an empty piece may come with a null
  // pointer.
  if (finalized_ || length == 0) return;
  std::uint32_t index = (count_[0] >> 3) & 0x3F;  // bytes already buffered

  // The count is kept in bits, as a 64-bit number in two words. The shift by 3 loses the top three
  // bits of length, which are added to the high word as length >> 29. A low word smaller than what
  // was just added has wrapped around, and that carries 1.
  const std::uint32_t bitsLow = length << 3;
  if ((count_[0] += bitsLow) < bitsLow) ++count_[1];
  count_[1] += length >> 29;

  std::uint32_t i = 0;
  const std::uint32_t partLength = 64 - index;
  // With 10 bytes buffered and 60 arriving, partLength is 54: the buffer is filled and
  // transformed, and the last 6 bytes start the buffer anew. With 100 bytes arriving at an empty
  // buffer, one block is transformed and 36 bytes are kept. Later full blocks are read directly
  // from the input without copying.
  if (length >= partLength) {
    std::memcpy(&buffer_[index], bytes, partLength);
    transform(buffer_);
    for (i = partLength; length - i >= 64; i += 64) transform(&bytes[i]);
    index = 0;
  }
  // When the input didn't fill the block, i is still 0 and the bytes are added after those already
  // buffered. Fewer than 64 bytes remain buffered afterwards.
  std::memcpy(&buffer_[index], &bytes[i], length - i);
}

MD5& MD5::finalize() {
  if (finalized_) return *this;
  unsigned char bits[8];
  // The length must be saved before padding, because update counts the padding bytes too.
  store32(bits, count_[0]);
  store32(bits + 4, count_[1]);

  // Pad to 56 bytes modulo 64, then append the 64-bit length.
  const std::uint32_t index = (count_[0] >> 3) & 0x3F;
  // With 3 bytes buffered, 53 are added to reach 56. With 60 buffered, the length no longer fits
  // in this block, so 60 are added to reach 120, which is 56 in the next block. At least one byte
  // is added in either case.
  const std::uint32_t padLength = (index < 56) ? (56 - index) : (120 - index);
  update(padding, padLength);
  // These 8 bytes complete the block, so this call runs the last transform and the state is final.
  update(bits, 8);

  for (int i = 0; i < 4; ++i) store32(&digest_[i * 4], state_[i]);
  std::memset(buffer_, 0, sizeof buffer_);
  count_[0] = count_[1] = 0;
  // Set only now, since update ignores input once the flag is up and would have dropped the
  // padding.
  finalized_ = true;
  return *this;
}

std::string MD5::hexdigest() const {
  if (!finalized_) return std::string();
  static const char digits[] = "0123456789abcdef";
  std::string text(32, '0');
  for (int i = 0; i < 16; ++i) {
    // The high half of the byte comes first: 0xd4 becomes "d4".
    text[2 * i] = digits[digest_[i] >> 4];
    text[2 * i + 1] = digits[digest_[i] & 0x0F];
  }
  return text;
}

void MD5::transform(const unsigned char block[64]) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = load32(block + 4 * i);
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];

  // Round 1
  step<F>(a, b, c, d, x[0], 7, 0xd76aa478u);
  // The registers aren't moved between steps; the argument order rotates instead, so the result
  // goes to a, d, c, b in turn. This round takes the words in order.
  step<F>(d, a, b, c, x[1], 12, 0xe8c7b756u);
  step<F>(c, d, a, b, x[2], 17, 0x242070dbu);
  step<F>(b, c, d, a, x[3], 22, 0xc1bdceeeu);
  step<F>(a, b, c, d, x[4], 7, 0xf57c0fafu);
  step<F>(d, a, b, c, x[5], 12, 0x4787c62au);
  step<F>(c, d, a, b, x[6], 17, 0xa8304613u);
  step<F>(b, c, d, a, x[7], 22, 0xfd469501u);
  step<F>(a, b, c, d, x[8], 7, 0x698098d8u);
  step<F>(d, a, b, c, x[9], 12, 0x8b44f7afu);
  step<F>(c, d, a, b, x[10], 17, 0xffff5bb1u);
  step<F>(b, c, d, a, x[11], 22, 0x895cd7beu);
  step<F>(a, b, c, d, x[12], 7, 0x6b901122u);
  step<F>(d, a, b, c, x[13], 12, 0xfd987193u);
  step<F>(c, d, a, b, x[14], 17, 0xa679438eu);
  step<F>(b, c, d, a, x[15], 22, 0x49b40821u);

  // Round 2
  step<G>(a, b, c, d, x[1], 5, 0xf61e2562u);
  // The word index grows by 5 modulo 16 in this round: 1, 6, 11, 0 and so on.
  step<G>(d, a, b, c, x[6], 9, 0xc040b340u);
  step<G>(c, d, a, b, x[11], 14, 0x265e5a51u);
  step<G>(b, c, d, a, x[0], 20, 0xe9b6c7aau);
  step<G>(a, b, c, d, x[5], 5, 0xd62f105du);
  step<G>(d, a, b, c, x[10], 9, 0x02441453u);
  step<G>(c, d, a, b, x[15], 14, 0xd8a1e681u);
  step<G>(b, c, d, a, x[4], 20, 0xe7d3fbc8u);
  step<G>(a, b, c, d, x[9], 5, 0x21e1cde6u);
  step<G>(d, a, b, c, x[14], 9, 0xc33707d6u);
  step<G>(c, d, a, b, x[3], 14, 0xf4d50d87u);
  step<G>(b, c, d, a, x[8], 20, 0x455a14edu);
  step<G>(a, b, c, d, x[13], 5, 0xa9e3e905u);
  step<G>(d, a, b, c, x[2], 9, 0xfcefa3f8u);
  step<G>(c, d, a, b, x[7], 14, 0x676f02d9u);
  step<G>(b, c, d, a, x[12], 20, 0x8d2a4c8au);

  // Round 3
  step<H>(a, b, c, d, x[5], 4, 0xfffa3942u);
  // Here the index grows by 3 modulo 16: 5, 8, 11, 14, 1.
  step<H>(d, a, b, c, x[8], 11, 0x8771f681u);
  step<H>(c, d, a, b, x[11], 16, 0x6d9d6122u);
  step<H>(b, c, d, a, x[14], 23, 0xfde5380cu);
  step<H>(a, b, c, d, x[1], 4, 0xa4beea44u);
  step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9u);
  step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60u);
  step<H>(b, c, d, a, x[10], 23, 0xbebfbc70u);
  step<H>(a, b, c, d, x[13], 4, 0x289b7ec6u);
  step<H>(d, a, b, c, x[0], 11, 0xeaa127fau);
  step<H>(c, d, a, b, x[3], 16, 0xd4ef3085u);
  step<H>(b, c, d, a, x[6], 23, 0x04881d05u);
  step<H>(a, b, c, d, x[9], 4, 0xd9d4d039u);
  step<H>(d, a, b, c, x[12], 11, 0xe6db99e5u);
  step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8u);
  step<H>(b, c, d, a, x[2], 23, 0xc4ac5665u);

  // Round 4
  step<I>(a, b, c, d, x[0], 6, 0xf4292244u);
  // Here the index grows by 7 modulo 16: 0, 7, 14, 5.
  step<I>(d, a, b, c, x[7], 10, 0x432aff97u);
  step<I>(c, d, a, b, x[14], 15, 0xab9423a7u);
  step<I>(b, c, d, a, x[5], 21, 0xfc93a039u);
  step<I>(a, b, c, d, x[12], 6, 0x655b59c3u);
  step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92u);
  step<I>(c, d, a, b, x[10], 15, 0xffeff47du);
  step<I>(b, c, d, a, x[1], 21, 0x85845dd1u);
  step<I>(a, b, c, d, x[8], 6, 0x6fa87e4fu);
  step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0u);
  step<I>(c, d, a, b, x[6], 15, 0xa3014314u);
  step<I>(b, c, d, a, x[13], 21, 0x4e0811a1u);
  step<I>(a, b, c, d, x[4], 6, 0xf7537e82u);
  step<I>(d, a, b, c, x[11], 10, 0xbd3af235u);
  step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bbu);
  step<I>(b, c, d, a, x[9], 21, 0xeb86d391u);

  // The block's result is added to the state it started from, modulo 2^32, so each block depends
  // on those before it and the order of blocks matters.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}
