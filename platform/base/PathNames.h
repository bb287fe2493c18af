#pragma once
// Host paths as text: joining a name to a folder, a path's parent and last name, and the
// resolved form of a path.
#include <string>
#include <string_view>

// `name` below `folder`: "/" gives "/name", an empty folder (the root of a relative path) gives
// `name` alone.
std::string joinPath(const std::string& folder, std::string_view name);
// The folder holding `path`: "/" for a path at the root or without a slash.
std::string parentOf(const std::string& path);
// The part after the last slash (the whole path without one).
std::string baseName(const std::string& path);
// The absolute path with every link and "." or ".." resolved; empty when it cannot be resolved.
std::string realPath(const std::string& path);
