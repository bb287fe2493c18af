#pragma once
// The elements of a Windows-form path as both programs cut them, and the key under which the
// own-change register and the change listener meet.
#include <string>
#include <string_view>
#include <vector>

struct PathElements {
  std::wstring drive;               // "C:" or empty
  bool rooted = false;              // a separator follows the drive (or starts the path)
  std::vector<std::wstring> names;  // the folder names, empty ones between separators left out
  bool trailingSeparator = false;   // the path ends with a separator after a name
};

// Splits at "\" and "/". "C:\Users\Public\" gives drive "C:", rooted, names Users and Public,
// a trailing separator; "\Users\Public" the same without a drive.
PathElements splitPathElements(std::wstring_view path);

// The register key of a folder: the letter, ":\" and at most the first six names joined with
// "\" (no trailing separator; the root is "C:\").
std::wstring ownChangeKey(wchar_t driveLetter, const std::vector<std::wstring>& names);
