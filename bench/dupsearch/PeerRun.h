#pragma once
// The duplicate finders the search is compared with (jdupes, fdupes, rdfind): whether they are
// installed, and the groups they print.
#include <set>
#include <string>
#include <vector>

// A group: its files' paths, sorted.
using PathGroup = std::vector<std::string>;

// True when the program is found on PATH.
bool onPath(const std::string& program);

// The groups of a jdupes or fdupes listing: paths one a line, groups separated by an empty line.
std::set<PathGroup> parseGroups(const std::string& listing);
