#pragma once
// ScanIgnoreList: the scan ignore patterns of the disk store, upper-case wildcard patterns
// taken from the settings' ignore list. Scan threads and the change listener read copies
// taken under the patterns' mutex; loadIgnoreList swaps in a new list under the same mutex.
#include <mutex>
#include <string>
#include <vector>

class Settings;

class ScanIgnoreList {
 public:
  // Rebuilds the ignore patterns from the settings' ignore list: one pattern per line, each
  // character upper-cased with towupper; empty lines give none; a last line without a line
  // feed counts. Without settings the list becomes empty. Swaps under the patterns' mutex.
  void loadIgnoreList(const Settings* settings);
  // A copy of the ignore patterns, taken under their mutex.
  std::vector<std::wstring> ignorePatternsCopy();

  std::mutex ignoreListMutex;                // guards ignorePatterns
  std::vector<std::wstring> ignorePatterns;  // upper-case wildcard patterns
};
