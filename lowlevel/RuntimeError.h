#pragma once
// The exception every pfz::low wrapper throws for a failed system call: the library's code of
// the operation, the thread's last error at the moment of the failure and its system message.
#include <stdexcept>
#include <string>

#include "platform/base/Types.h"

namespace pfz {
namespace low {

class runtime_error : public std::runtime_error {
 public:
  // Reads the thread's last error before anything else, then looks up its message.
  explicit runtime_error(int code);
  runtime_error(const runtime_error&) = default;  // the cached text too
  runtime_error& operator=(const runtime_error&) = default;
  ~runtime_error() override;

  // Code 0: the system message alone. Other codes: errorText(code) + "\n" + the system
  // message, built once and cached. "Unknown exception" stands for a missing system message.
  // UTF-8.
  const char* what() const noexcept override;

  int code() const { return code_; }
  DWORD systemError() const { return systemError_; }
  bool hasSystemMessage() const { return hasMessage_; }

 private:
  struct Captured {
    DWORD error;
    bool hasMessage;
    std::string message;
  };
  runtime_error(int code, Captured captured);
  static Captured capture(DWORD error);

  int code_;
  DWORD systemError_;
  bool hasMessage_;
  mutable std::string fullText_;
};

}  // namespace low
}  // namespace pfz
