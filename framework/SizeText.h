#pragma once
// The size texts shown everywhere: " bytes" up to 1024 bytes, " KB" up to 1 MB, " MB" up
// to 0.1 GB, " GB" above, computed in single precision with `precision` decimals in fixed
// notation; below 2 GB a precision of 0 becomes 1. Usable without the toolkit.
#include <string>

#include "platform/base/Types.h"

std::wstring formatSizeText(ULONGLONG bytes, int precision);
