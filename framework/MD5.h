#pragma once
// The MD5 message digest of RFC 1321, used to compare the contents of files.
// Feed the data with update (any number of calls, any split), then finalize, then
// read the digest as 32 lower-case hexadecimal digits.
#include <cstdint>
#include <string>

class MD5 {
 public:
  MD5();

  // Adds length bytes. Ignored once the digest is finalized.
  void update(const unsigned char* bytes, std::uint32_t length);
  void update(const char* bytes, std::uint32_t length);

  // Pads, appends the bit length and stores the digest; the buffered input and the
  // count are cleared. A second call does nothing.
  MD5& finalize();

  // The digest as 32 lower-case hexadecimal digits; empty before finalize.
  std::string hexdigest() const;

 private:
  void transform(const unsigned char block[64]);

  bool finalized_;
  unsigned char buffer_[64];
  std::uint32_t count_[2];  // number of input bits, low word first
  std::uint32_t state_[4];
  unsigned char digest_[16];
};
