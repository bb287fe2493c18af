/*
 * Looks programs up on PATH and turns a duplicate finder's listing into sorted groups, so that two
 * sets of groups can be compared directly.
 */
#include "PeerRun.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

std::set<PathGroup> parseGroups(const std::string& listing) {
  std::set<PathGroup> groups;
  PathGroup group;
  std::stringstream lines(listing);
  const auto close = [&] {
    std::sort(group.begin(), group.end());
    if (!group.empty()) groups.insert(group);
    group.clear();
  };
  for (std::string line; std::getline(lines, line);) {
    if (line.empty())
      close();
    else
      group.push_back(line);
  }
  // The last group may end without an empty line; if one did follow it, group is empty here and
  // nothing is added.
  close();
  return groups;
}
