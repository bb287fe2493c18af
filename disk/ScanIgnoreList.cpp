/*
 * Turns the multi-line ignore text of the settings into a vector of patterns and hands out copies
 * of it. The new vector is built before the mutex is taken, so readers wait only for a swap.
 */
#include "disk/ScanIgnoreList.h"

#include <cwctype>

#include "disk/Settings.h"

void ScanIgnoreList::loadIgnoreList(const Settings* settings) {
  std::vector<std::wstring> patterns;
  if (settings != nullptr) {
    std::wstring pattern;
    for (const wchar_t unit : settings->scan.IgnoreList) {
      if (unit == L'\n') {
        if (!pattern.empty()) patterns.push_back(std::move(pattern));
        // Gives the moved-from string a known empty state before the next line is collected.
        // "a*\n\nb" ends as "A*" and "B".
        pattern.clear();
      } else {
        pattern += static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(unit)));
      }
    }
    if (!pattern.empty()) patterns.push_back(std::move(pattern));
  }
  std::lock_guard<std::mutex> lock(ignoreListMutex);
  // The old patterns end up in the local vector, which was declared before the lock and so is
  // freed after the mutex is released.
  ignorePatterns.swap(patterns);
}

std::vector<std::wstring> ScanIgnoreList::ignorePatternsCopy() {
  std::lock_guard<std::mutex> lock(ignoreListMutex);
  return ignorePatterns;
}
