#pragma once
// What the watch thread must not report: the service's own data folder with its ancestors,
// and items with an element below the root that matches an ignore pattern. The patterns are
// process-wide, upper-cased (a to z only), guarded by a mutex of their own.
#include <string>
#include <string_view>
#include <vector>

// Replaces the patterns: the text split at line feeds only (a carriage return or a blank stays
// part of its pattern), empty lines left out, each line upper-cased.
void setIgnorePatterns(std::wstring_view text);
// The service's "IgnoreList" value, or the default list when it is absent or the service key
// cannot be opened. A failure to read leaves the patterns as they were.
void loadIgnorePatterns();
// The text the patterns in force were set from.
std::wstring ignoreListInForce();
// The patterns in force.
std::vector<std::wstring> ignorePatterns();

// The folder whose items are never reported (the service data folder); set by the engine.
void setOwnDataFolder(const std::wstring& folder);

// True when a changed item (its full path) must not be reported: its elements agree with those
// of dataFolder as far as both reach ("\" and "/" alike, case kept), or an element after the
// drive and root matches a pattern.
bool isIgnored(std::wstring_view path, std::wstring_view dataFolder);
// The same against the own data folder.
bool isIgnored(std::wstring_view path);

// A pattern matches a whole element: "*" any run, "?" one character, any other character
// equal to the element's, a to z upper-cased.
bool ignorePatternMatch(std::wstring_view element, std::wstring_view pattern);
