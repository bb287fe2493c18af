/*
 * Translates paths between Windows form and host form through one drive map for the process. The
 * map is worked out on first use, under a lock, from KESTRIX_DRIVES, an installed source or the
 * mount table, in that order, and then kept. toHostPath finds the root by drive letter and reports
 * failures through the last error; toWindowsPath goes the other way, by the longest root that
 * contains the path. References and pointers to entries lead into the kept map, so
 * resetDriveMapForTests makes them invalid.
 */
#include "platform/drives/Paths.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/base/LastError.h"
#include "platform/base/Names.h"
#include "platform/drives/DriveAssignment.h"

namespace {

struct DriveMapState {
  std::mutex mutex;
  // Null means not worked out yet; an empty map is a valid result and is not computed again.
  std::unique_ptr<std::vector<DriveMapEntry>> map;
  std::function<std::vector<DriveMapEntry>()> source;
};

DriveMapState& state() {
  // Not destroyed at exit, so destructors of static objects can still translate paths.
  static DriveMapState* instance = new DriveMapState;  // used until the process ends
  return *instance;
}

std::vector<DriveMapEntry> computeDriveMap(const DriveMapState& s) {
  // Being set is enough: an empty KESTRIX_DRIVES gives a map without drives, not the default one.
  if (const char* text = std::getenv("KESTRIX_DRIVES")) return parseDriveMap(text);
  if (s.source) return s.source();
  return mountTableDriveMap();
}

bool isKnownType(std::string_view type) {
  static const char* const types[] = {"fixed", "removable", "removable-usb", "remote", "cdrom", "ramdisk"};
  for (const char* t : types) {
    if (type == t) return true;
  }
  return false;
}

std::string trimRoot(std::string_view folder) {
  std::string root(folder);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Covers a to z only and does not depend on the locale.
wchar_t upperLetter(wchar_t c) { return (c >= L'a' && c <= L'z') ? c - L'a' + L'A' : c; }

// "X:" at the start; a native path's first name may start with a colon ("/:x").
bool hasDriveLetter(std::wstring_view path) {
  return path.size() >= 2 && path[1] == L':' && !isSeparator(path[0]);
}

// "X:" alone or followed by a separator.
bool isDriveForm(std::wstring_view path) {
  return hasDriveLetter(path) && (path.size() == 2 || isSeparator(path[2]));
}

// Splits rest into names, resolving "." and ".." by name (never above the start).
std::vector<std::wstring_view> pathNames(std::wstring_view rest, bool relative) {
  // For "a\..\..\b" a relative path gives "..", "b", since its start is unknown; a rooted one
  // gives just "b". The names are views into rest, so its text must outlive them.
  std::vector<std::wstring_view> names;
  std::size_t i = 0;
  while (i < rest.size()) {
    std::size_t j = i;
    while (j < rest.size() && !isSeparator(rest[j])) ++j;
    std::wstring_view name = rest.substr(i, j - i);
    if (name == L"..") {
      // A ".." that was kept stands for an unknown parent, and a second one must not cancel it.
      if (!names.empty() && names.back() != L"..") {
        names.pop_back();
      } else if (relative) {
        names.push_back(name);
      }
    } else if (!name.empty() && name != L".") {
      names.push_back(name);
    }
    // At the last name this steps one past the end, which the loop condition allows for.
    i = j + 1;
  }
  return names;
}

// False for a name whose host form would be another path: escapes of "/" or NUL, or "." and
// ".." spelt with escapes (a plain ".." left is the start of a relative path).
bool isSafeHostName(const std::string& name) {
  return name.find('/') == std::string::npos && name.find('\0') == std::string::npos && name != "." &&
         name != "..";
}

// Returns false in every case, so that a caller can set the error and leave in one statement.
bool failTranslation(DWORD error) {
  SetLastError(error);
  return false;
}

}  // namespace

std::vector<DriveMapEntry> parseDriveMap(std::string_view text, std::vector<DriveMapProblem>* skipped) {
  std::vector<DriveMapEntry> map;
  auto skip = [skipped](std::string_view entry, std::string reason) {
    if (skipped != nullptr) skipped->push_back(DriveMapProblem{std::string(entry), std::move(reason)});
  };
  while (!text.empty()) {
    std::size_t end = text.find(';');
    std::string_view entry = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (entry.empty()) continue;
    // The shortest valid entry is "D=/", three characters.
    if (entry.size() < 3 || entry[1] != '=') {
      skip(entry, "it is not of the form LETTER=FOLDER");
      continue;
    }
    wchar_t letter = upperLetter(static_cast<wchar_t>(entry[0]));
    if (letter < L'A' || letter > L'Z') {
      skip(entry, "its drive letter is not one of A to Z");
      continue;
    }
    std::string_view folder = entry.substr(2);
    std::string type = "fixed";
    std::size_t colon = folder.rfind(':');
    // Only a known type is split off, so "D=/mnt/a:b" keeps the folder /mnt/a:b while
    // "D=/mnt/a:cdrom" names /mnt/a as a CD drive.
    if (colon != std::string_view::npos && isKnownType(folder.substr(colon + 1))) {
      type = std::string(folder.substr(colon + 1));
      folder = folder.substr(0, colon);
    }
    if (folder.empty() || folder[0] != '/') {
      skip(entry, "its folder is not an absolute path");
      continue;
    }
    bool taken = false;
    // The first entry for a letter wins, so a parsed map holds each letter once.
    for (const DriveMapEntry& e : map) taken = taken || e.letter == letter;
    if (taken) {
      skip(entry, std::string("drive ") + static_cast<char>(letter) + ": is given by an earlier entry");
      continue;
    }
    map.push_back(DriveMapEntry{letter, trimRoot(folder), type});
  }
  return map;
}

int driveRootError(const std::string& hostRoot) {
  struct stat info {};
  // stat follows links, so a link to a folder will do as a root.
  if (::stat(hostRoot.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

std::vector<std::wstring> unusedDriveEntries() {
  const char* text = std::getenv("KESTRIX_DRIVES");
  if (text == nullptr) return {};
  std::vector<DriveMapProblem> problems;
  // The parse runs once, before the loop body, so malformed entries come first in the report and
  // those with folder trouble after them.
  for (const DriveMapEntry& drive : parseDriveMap(text, &problems)) {
    const std::string& folder = drive.hostRoot;
    std::string why;
    const int error = driveRootError(folder);
    switch (error) {
      case 0:
        // Moves on to the next drive, past the push below the switch.
        continue;
      case ENOENT:
        why = "the folder " + folder + " does not exist";
        break;
      case ENOTDIR:
        why = folder + " is not a folder";
        break;
      case EACCES:
      case EPERM:
        why = "the folder " + folder + " cannot be reached (no permission)";
        break;
      case ELOOP:
        why = "the links on the way to " + folder + " make a loop";
        break;
      default:
        why = "the folder " + folder + " cannot be used (" + std::strerror(error) + ")";
    }
    // The entry as written: the letter and the folder with its type.
    problems.push_back(DriveMapProblem{std::string(1, static_cast<char>(drive.letter)) + "=" + folder +
                                           (drive.type == "fixed" ? std::string() : ":" + drive.type),
                                       why});
  }
  std::vector<std::wstring> lines;
  for (const DriveMapProblem& problem : problems)
    lines.push_back(L"KESTRIX_DRIVES entry \"" + hostNameToWide(problem.entry) + L"\" is not used: " +
                    hostNameToWide(problem.reason));
  return lines;
}

const std::vector<DriveMapEntry>& driveMap() {
  DriveMapState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The source runs with the lock held. It must not call driveMap, findDrive or toWindowsPath,
  // which would take the same mutex again.
  if (!s.map) s.map = std::make_unique<std::vector<DriveMapEntry>>(computeDriveMap(s));
  return *s.map;
}

void setDefaultDriveMapSource(std::function<std::vector<DriveMapEntry>()> source) {
  DriveMapState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // A map that is already worked out stays as it is; the new source counts from the next
  // computation.
  s.source = std::move(source);
}

namespace {
// Starts at 1 because the per-thread copy in currentDriveRoots starts at 0 and so is filled on its
// first use.
std::atomic<std::uint64_t> generation{1};
}  // namespace

void resetDriveMapForTests() {
  DriveMapState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.map.reset();
  // Raised after the old map is dropped, so a thread that sees the new number gets a new map from
  // driveMap.
  generation.fetch_add(1, std::memory_order_release);
}

std::uint64_t driveMapGeneration() { return generation.load(std::memory_order_acquire); }

const DriveMapEntry* findDrive(wchar_t letter) {
  // Only the argument is folded, so the map's letters have to be upper case.
  letter = upperLetter(letter);
  for (const DriveMapEntry& entry : driveMap()) {
    if (entry.letter == letter) return &entry;
  }
  return nullptr;
}

bool toHostPath(std::wstring_view path, std::string& hostPath) {
  // After a failure hostPath may hold part of a path; use it only when the result is true.
  hostPath.clear();
  if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && (path[2] == L'?' || path[2] == L'.') &&
      isSeparator(path[3])) {
    // "\\?\C:\x" goes on as "C:\x".
    path.remove_prefix(4);  // the long-path prefix
    if (path.size() >= 4 && upperLetter(path[0]) == L'U' && upperLetter(path[1]) == L'N' &&
        upperLetter(path[2]) == L'C' && isSeparator(path[3])) {
      return failTranslation(ERROR_BAD_NETPATH);
    }
    // Anything else after the prefix would be read as a relative or native path.
    if (!isDriveForm(path)) return failTranslation(ERROR_INVALID_NAME);
  }
  if (path.empty()) return failTranslation(ERROR_PATH_NOT_FOUND);
  // Has to come after the prefix is removed, because the prefix starts with two separators as
  // well.
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) return failTranslation(ERROR_BAD_NETPATH);

  std::string root;
  std::wstring_view rest = path;
  if (hasDriveLetter(path)) {
    const DriveMapEntry* drive = findDrive(path[0]);
    if (!drive) return failTranslation(ERROR_PATH_NOT_FOUND);
    root = drive->hostRoot;
    // "C:x" and "C:\x" lead to the same place, since what follows the colon is taken from the
    // drive's root.
    rest.remove_prefix(2);
  } else if (isSeparator(path[0])) {
    root = "/";
  }
  // No root means neither a drive nor a leading separator, and then leading ".." names are kept.
  bool relative = root.empty();
  std::vector<std::wstring_view> names = pathNames(rest, relative);

  hostPath = root;
  std::string hostName;
  for (std::wstring_view name : names) {
    // Avoids a double slash after the root "/" and a leading slash on a relative path.
    if (!hostPath.empty() && hostPath.back() != '/') hostPath.push_back('/');
    if (!wideNameToHost(name, hostName) || (name != L".." && !isSafeHostName(hostName))) {
      return failTranslation(ERROR_INVALID_NAME);
    }
    hostPath += hostName;
  }
  // A path such as "a\.." leaves no names and means the current folder.
  if (hostPath.empty()) hostPath = ".";
  // A final separator is kept because the host then insists on a folder. A bare root such as "C:\"
  // gets none added.
  if (!names.empty() && isSeparator(path.back())) hostPath.push_back('/');
  return true;
}

std::string toHostPath(std::wstring_view windowsPath) {
  std::string hostPath;
  if (!toHostPath(windowsPath, hostPath)) hostPath.clear();
  return hostPath;
}

std::wstring toWindowsPath(std::string_view hostPath) {
  const DriveMapEntry* best = nullptr;
  if (!hostPath.empty() && hostPath[0] == '/') {
    for (const DriveMapEntry& entry : driveMap()) {
      const std::string& root = entry.hostRoot;
      bool inside = root == "/" || (hostPath.substr(0, root.size()) == root &&
                                    (hostPath.size() == root.size() || hostPath[root.size()] == '/'));
      // With C: on "/" and D: on /mnt/data, /mnt/data/x becomes D:\x but /mnt/database becomes
      // C:\mnt\database. Among equal roots the first entry stays.
      if (inside && (!best || root.size() > best->hostRoot.size())) best = &entry;
    }
  }
  // A relative path, or one outside the drives, keeps its forward slashes.
  if (!best) return hostNameToWide(hostPath);

  // Cutting off the root "/" would also remove the slash that must follow the colon.
  std::string_view rest = best->hostRoot == "/" ? hostPath : hostPath.substr(best->hostRoot.size());
  std::wstring out{best->letter, L':'};
  out += hostNameToWide(rest);
  for (std::size_t i = 2; i < out.size(); ++i) {
    if (out[i] == L'/') out[i] = L'\\';
  }
  // The root folder of a drive leaves nothing after the colon, and "D:" alone is not a rooted
  // path.
  if (out.size() == 2) out.push_back(L'\\');
  return out;
}
