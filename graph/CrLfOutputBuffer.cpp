/*
 * Collects output in a 64 KiB buffer and converts line ends only when the text moves on to the
 * target. Both overflow and sync empty the buffer through drain, which relies on convert; large
 * writes go to convert directly.
 */
#include "graph/CrLfOutputBuffer.h"

#include <cstring>

namespace qk {

CrLfOutputBuffer::CrLfOutputBuffer(std::streambuf& target) : target_(target), buffer_(1 << 16) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

CrLfOutputBuffer::~CrLfOutputBuffer() { drain(); }

// For "a\nb" the target receives "a", then "\r\n", then "b"; an empty run, as between two line
// ends, is skipped.
bool CrLfOutputBuffer::convert(const char* s, std::streamsize n) {
  const char* end = s + n;
  while (s < end) {
    const char* lineEnd = static_cast<const char*>(std::memchr(s, '\n', static_cast<std::size_t>(end - s)));
    const char* runEnd = lineEnd != nullptr ? lineEnd : end;
    std::streamsize run = runEnd - s;
    if (run > 0 && target_.sputn(s, run) != run) return false;
    if (lineEnd == nullptr) break;
    if (target_.sputn("\r\n", 2) != 2) return false;
    s = lineEnd + 1;
  }
  return true;
}

bool CrLfOutputBuffer::drain() {
  std::streamsize pending = pptr() - pbase();
  bool written = convert(pbase(), pending);
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return written;
}

CrLfOutputBuffer::int_type CrLfOutputBuffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  // An eof argument asks only for a flush, so success is reported with a value other than eof.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize CrLfOutputBuffer::xsputn(const char* s, std::streamsize n) {
  if (n <= epptr() - pptr()) {
    std::memcpy(pptr(), s, static_cast<std::size_t>(n));
    pbump(static_cast<int>(n));
    return n;
  }
  // Draining first keeps earlier buffered text ahead of this block, which bypasses the buffer.
  if (!drain() || !convert(s, n)) return 0;
  return n;
}

int CrLfOutputBuffer::sync() {
  bool drained = drain();
  return drained && target_.pubsync() == 0 ? 0 : -1;
}

}  // namespace qk
