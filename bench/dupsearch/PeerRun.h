#pragma once
// The duplicate finders the search is compared with (jdupes, fdupes, rdfind), run as child
// processes, and the groups they print.
#include <set>
#include <string>
#include <vector>

// A group: its files' paths, sorted.
using PathGroup = std::vector<std::string>;

// True when the program is found on PATH.
bool onPath(const std::string& program);

// Runs the command (argv[0] looked up on PATH) to its end with its standard error thrown
// away and its standard output in `output` (or thrown away when null). The seconds from the
// start to the end of the child; negative when it could not be started or did not exit 0.
double runPeer(const std::vector<std::string>& argv, std::string* output);

// The groups of a jdupes or fdupes listing: paths one a line, groups separated by an empty line.
std::set<PathGroup> parseGroups(const std::string& listing);

// The load averages over 1, 5 and 15 minutes as /proc/loadavg gives them.
std::string loadAverages();
