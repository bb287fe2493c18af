#pragma once
// qk::CrLfOutputBuffer: an output stream buffer that writes through to another one and
// turns every "\n" into "\r\n", as a Windows text-mode file stream stores line ends.
// Large writes are passed on in runs between line ends, not character by character.
#include <streambuf>
#include <vector>

namespace qk {

class CrLfOutputBuffer : public std::streambuf {
 public:
  // The target is not owned and must outlive the buffer.
  explicit CrLfOutputBuffer(std::streambuf& target);
  CrLfOutputBuffer(const CrLfOutputBuffer&) = delete;
  CrLfOutputBuffer& operator=(const CrLfOutputBuffer&) = delete;
  // Passes on what is still buffered (errors are not reported from here: call
  // pubsync first).
  ~CrLfOutputBuffer() override;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  // Passes on the buffered text and syncs the target; -1 when either fails.
  int sync() override;

 private:
  // Converts and writes [s, s + n) to the target; false when the target took less.
  bool convert(const char* s, std::streamsize n);
  bool drain();

  std::streambuf& target_;
  std::vector<char> buffer_;
};

}  // namespace qk
