#pragma once
// Name matching shared by the folder search and the duplicate search: patterns and names
// are compared in upper case, where only the letters a to z are folded (by code, not by
// locale), so an accented capital never matches its small letter.
#include <string>

#include <boost/regex.hpp>

// The text with a to z upper-cased; every other unit unchanged.
std::wstring upperCaseCopy(const std::wstring& text);
// The same into out, whose storage is reused (no allocation once it is large enough).
void upperCaseInto(const wchar_t* text, std::wstring& out);

// A regular expression's source with its literal letters upper-cased: a backslash and the
// unit after it are copied unchanged (so \d, \w, \s and \\ keep their meaning), every other
// unit goes through upperCaseCopy's rule. "\d+\.txt" becomes "\d+\.TXT".
std::wstring prepareRegexPattern(const std::wstring& text);

// The prepared source compiled in Perl syntax; throws boost::regex_error for an invalid one.
boost::wregex compileNameExpression(const std::wstring& preparedSource);

// True when the whole upper-cased name matches the expression (a full match, not a search).
bool matchUpperName(const std::wstring& fileName, const boost::wregex& expression);
