// Names and paths. The first byte picks the check:
//   0: host name bytes -> wide -> host bytes is the identity;
//   1: a Windows-form path's host path holds no NUL and no "." or ".." names (a relative
//      path may start with ".." names), and one in drive form stays under its drive's root;
//   2: an absolute host path made of the bytes' names -> Windows form -> host path is the
//      identity.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/base/Names.h"
#include "platform/drives/Paths.h"

namespace {

std::vector<std::string> hostNames(const std::string& path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

void checkHostName(const std::string& bytes) {
  const std::wstring wide = hostNameToWide(bytes);
  if (wideNameToHost(wide) != bytes) fuzzFailure("host name does not come back", bytes);
  std::wstring buffer(bytes.size() + 1, L'\0');
  const std::size_t length = hostNameToWide(bytes, buffer.data(), buffer.size());
  if (buffer.compare(0, length, wide) != 0 || length != wide.size()) fuzzFailure("buffer form differs", bytes);
}

// The drive whose letter starts the path, after an optional long-path prefix.
const DriveMapEntry* driveOf(const std::wstring& path) {
  std::wstring rest = path;
  if (rest.size() >= 4 && (rest[0] == L'\\' || rest[0] == L'/') && (rest[1] == L'\\' || rest[1] == L'/') &&
      (rest[2] == L'?' || rest[2] == L'.') && (rest[3] == L'\\' || rest[3] == L'/'))
    rest = rest.substr(4);
  if (rest.size() < 2 || rest[1] != L':') return nullptr;
  return findDrive(rest[0]);
}

void checkWindowsPath(const std::wstring& path) {
  std::string host;
  if (!toHostPath(path, host)) return;
  if (host.find('\0') != std::string::npos) fuzzFailure("NUL in a host path", host);
  if (host == ".") return;  // a relative path that resolves to its start
  bool leading = host[0] != '/';
  for (const std::string& name : hostNames(host)) {
    if (name == ".." && leading) continue;
    leading = false;
    if (name == "." || name == "..") fuzzFailure("dot name in a host path", host);
  }
  if (const DriveMapEntry* drive = driveOf(path)) {
    const std::string& root = drive->hostRoot;
    if (host.compare(0, root.size(), root) != 0 ||
        (host.size() > root.size() && root != "/" && host[root.size()] != '/'))
      fuzzFailure("escape from a drive root", host);
  }
}

void checkHostPath(const std::string& bytes) {
  std::string path;
  for (const std::string& name : hostNames(bytes)) {
    if (name == "." || name == ".." || name.find('\0') != std::string::npos) continue;
    path += "/" + name;
  }
  if (path.empty()) path = "/";
  const std::wstring windows = toWindowsPath(path);
  if (toHostPath(windows) != path) fuzzFailure("host path does not come back", path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("KESTRIX_DRIVES", "C=/srv/a;D=/srv/a/deep;E=/media/stick:removable-usb;Z=/mnt/z:remote", 1);
  resetDriveMapForTests();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
      checkHostName(bytes);
      break;
    case 1:
      checkWindowsPath(wideFromBytes(data + 1, size - 1));
      break;
    default:
      checkHostPath(bytes);
      break;
  }
  return 0;
}
