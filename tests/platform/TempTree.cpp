/*
 * Makes a uniquely named folder under the system's temporary directory and fills it through paths
 * relative to root_. Failing to create the root, a folder or a link throws, while the destructor
 * passes over filesystem errors.
 */
#include "TempTree.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

TempTree::TempTree() {
  // mkdtemp writes the chosen name over the six X in place, so it needs a writable buffer.
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrix-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

TempTree::~TempTree() {
  // chmod follows links, so links are skipped to leave folders outside the tree alone.
  std::error_code ignored;
  // Give back search rights first so that folders made unreadable by a test can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0700);
  std::filesystem::remove_all(root_, ignored);
}

void TempTree::folder(const std::string& relative) const {
  std::filesystem::create_directories(root_ + "/" + relative);
}

void TempTree::file(const std::string& relative, const std::string& content) const {
  const std::filesystem::path path(root_ + "/" + relative);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The target is stored as given and need not exist, but the link's parent folder must.
void TempTree::link(const std::string& relative, const std::string& target) const {
  if (::symlink(target.c_str(), (root_ + "/" + relative).c_str()) != 0) throw std::runtime_error("symlink failed");
}
