#include "lowlevel/RuntimeError.h"

#include "lowlevel/ErrorText.h"
#include "platform/base/LastError.h"

namespace pfz {
namespace low {

namespace {
const char* const unknownException = "Unknown exception";
}  // namespace

// The delegation evaluates GetLastError() before the base or any member is built.
runtime_error::runtime_error(int code) : runtime_error(code, capture(GetLastError())) {}

runtime_error::runtime_error(int code, Captured captured)
    : std::runtime_error(captured.message),
      code_(code),
      systemError_(captured.error),
      hasMessage_(captured.hasMessage) {}

runtime_error::~runtime_error() = default;

runtime_error::Captured runtime_error::capture(DWORD error) {
  Captured captured{error, false, std::string()};
  captured.hasMessage = win32ErrorMessage(error, captured.message);
  return captured;
}

const char* runtime_error::what() const noexcept {
  const char* message = hasMessage_ ? std::runtime_error::what() : unknownException;
  if (code_ == 0) return message;
  if (fullText_.empty()) {
    try {
      fullText_ = std::string(errorText(code_)) + "\n" + message;
    } catch (...) {
      return errorText(code_);  // no memory for the joined text
    }
  }
  return fullText_.c_str();
}

}  // namespace low
}  // namespace pfz
