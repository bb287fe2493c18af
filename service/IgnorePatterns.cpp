/*
 * Decides which changed paths stay out of the reports. Two pieces of shared state stand behind the
 * test, the upper-cased patterns with their source text and the data folder, each guarded by its
 * own mutex. The setters replace a whole value under its lock. isIgnored copies the folder out,
 * compares the path's elements with it, and only then takes the pattern lock, so the two locks are
 * never held together.
 */
#include "service/IgnorePatterns.h"

#include <mutex>

#include "disk/PathElements.h"
#include "framework/Wildcard.h"
#include "service/ServiceSettings.h"

namespace {

std::mutex patternMutex;
std::vector<std::wstring> patterns;
std::wstring patternText;

std::mutex dataFolderMutex;
std::wstring ownDataFolder;

wchar_t upperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// The elements as the comparison with the data folder takes them: drive, root separator,
// names, and an empty element after a trailing separator.
std::vector<std::wstring> elementsOf(std::wstring_view path) {
  PathElements split = splitPathElements(path);
  std::vector<std::wstring> out;
  if (!split.drive.empty()) out.push_back(split.drive);
  if (split.rooted) out.emplace_back(L"\\");
  for (std::wstring& name : split.names) out.push_back(std::move(name));
  if (split.trailingSeparator) out.emplace_back();
  return out;
}

bool withinDataFolder(std::wstring_view path, std::wstring_view dataFolder) {
  if (dataFolder.empty()) return false;
  const std::vector<std::wstring> a = elementsOf(path);
  const std::vector<std::wstring> b = elementsOf(dataFolder);
  // Stops at the shorter list, which makes ancestors match too: with C:\Data\Own as the folder,
  // C:\Data and C:\Data\Own\a.txt both agree, while C:\Data\Other differs at the fourth element.
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

void setIgnorePatterns(std::wstring_view text) {
  std::vector<std::wstring> list;
  std::size_t start = 0;
  // For the three characters a, line feed, b the starts are 0, 2 and then 4, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring_view::npos) end = text.size();
    std::wstring line(text.substr(start, end - start));
    for (wchar_t& c : line) c = upperAscii(c);
    if (!line.empty()) list.push_back(std::move(line));
    start = end + 1;
  }
  std::wstring copy(text);
  // Taken only after the parsing and released before list and copy, which by then hold the old
  // values, are freed; readers wait for no more than two swaps.
  std::lock_guard<std::mutex> lock(patternMutex);
  patterns.swap(list);
  patternText.swap(copy);
}

std::wstring ignoreListInForce() {
  std::lock_guard<std::mutex> lock(patternMutex);
  return patternText;
}

void loadIgnorePatterns() {
  try {
    const std::unique_ptr<RegKey> key = openServiceKey();
    setIgnorePatterns(key ? loadIgnoreList(*key) : std::wstring(defaultIgnoreList));
  } catch (...) {
    // The patterns stay as they were.
  }
}

std::vector<std::wstring> ignorePatterns() {
  std::lock_guard<std::mutex> lock(patternMutex);
  return patterns;
}

void setOwnDataFolder(const std::wstring& folder) {
  std::lock_guard<std::mutex> lock(dataFolderMutex);
  ownDataFolder = folder;
}

bool ignorePatternMatch(std::wstring_view element, std::wstring_view pattern) {
  std::wstring upper(element);
  // Only the element is upper-cased here; the pattern must arrive upper-cased, as
  // setIgnorePatterns stores it.
  for (wchar_t& c : upper) c = upperAscii(c);
  return wildcardMatch(upper.c_str(), std::wstring(pattern).c_str());
}

bool isIgnored(std::wstring_view path, std::wstring_view dataFolder) {
  if (withinDataFolder(path, dataFolder)) return true;
  const PathElements split = splitPathElements(path);
  // A bare drive or root has no names to test, so not even a * pattern hides it.
  if (split.names.empty()) return false;
  std::lock_guard<std::mutex> lock(patternMutex);
  for (std::wstring name : split.names) {
    for (wchar_t& c : name) c = upperAscii(c);
    for (const std::wstring& pattern : patterns)
      if (wildcardMatch(name.c_str(), pattern.c_str())) return true;
  }
  return false;
}

bool isIgnored(std::wstring_view path) {
  std::wstring folder;
  {
    std::lock_guard<std::mutex> lock(dataFolderMutex);
    folder = ownDataFolder;
  }
  return isIgnored(path, folder);
}
