/*
 * Rebuilds a find record from a kept file: the 64-bit size is split into two 32-bit halves, and
 * the zeroed record keeps the copied name terminated.
 */
#include "search/DupFileItem.h"

#include <algorithm>

DupFileItem::DupFileItem(const KeptFile& file) : FileOrFolderPtr(&record_), record_{} {
  record_.dwFileAttributes = file.attributes;
  record_.ftLastWriteTime = file.lastWrite;
  record_.nFileSizeHigh = static_cast<DWORD>(file.size >> 32);
  record_.nFileSizeLow = static_cast<DWORD>(file.size);
  const std::size_t length = std::min<std::size_t>(file.name.size(), MAX_PATH - 1);
  std::copy_n(file.name.data(), length, record_.cFileName);
}
