/*
 * Splits and joins paths purely as text, except for realPath, which asks the file system.
 */
#include "platform/base/PathNames.h"

#include <stdlib.h>

#include <memory>

std::string joinPath(const std::string& folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path = folder;
  if (!path.empty() && path != "/") path += '/';
  path += name;
  return path;
}

std::string parentOf(const std::string& path) {
  // Both "/a" and "a" give "/", while "/a/b" gives "/a".
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string realPath(const std::string& path) {
  // With a null buffer realpath allocates the result with malloc, so it must be released with
  // free, not delete.
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
  return resolved ? std::string(resolved.get()) : std::string();
}
