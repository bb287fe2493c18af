/*
 * Cuts paths into drive and names in one pass, and joins names back into register keys.
 */
#include "disk/PathElements.h"

#include <algorithm>

namespace {

constexpr std::size_t keyNames = 6;

bool isSeparator(wchar_t unit) { return unit == L'\\' || unit == L'/'; }

}  // namespace

PathElements splitPathElements(std::wstring_view path) {
  PathElements out;
  if (path.size() >= 2 && path[1] == L':' && !isSeparator(path[0])) {
    out.drive = std::wstring(path.substr(0, 2));
    path.remove_prefix(2);
  }
  out.rooted = !path.empty() && isSeparator(path[0]);
  std::wstring name;
  for (const wchar_t unit : path) {
    if (!isSeparator(unit)) {
      name += unit;
    } else if (!name.empty()) {
      out.names.push_back(std::move(name));
      // A moved-from string has an unspecified value, so it is emptied before the next name.
      name.clear();
    }
  }
  if (!name.empty()) out.names.push_back(std::move(name));
  // Having a name means the path is not empty, so back() is valid; "C:\" gives false here.
  out.trailingSeparator = !out.names.empty() && isSeparator(path.back());
  return out;
}

std::wstring ownChangeKey(wchar_t driveLetter, const std::vector<std::wstring>& names) {
  std::wstring key{driveLetter, L':', L'\\'};
  // Deeper folders share a key: C:\a\b\c\d\e\f\g gives C:\a\b\c\d\e\f.
  const std::size_t count = std::min(names.size(), keyNames);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) key += L'\\';
    key += names[i];
  }
  return key;
}
