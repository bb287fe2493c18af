#pragma once
// Closing a wrapper's handle: the rules every wrapper of the family shares.
#include "platform/base/Types.h"

namespace pfz {
namespace low {

// Does nothing when handle holds closedValue. Otherwise closes it: success stores closedValue;
// failure throws runtime_error(code) and keeps the handle.
void closeOrThrow(HANDLE& handle, HANDLE closedValue, int code);

// As closeOrThrow, but reports nothing (for destructors); the handle becomes closedValue.
void closeQuietly(HANDLE& handle, HANDLE closedValue) noexcept;

}  // namespace low
}  // namespace pfz
