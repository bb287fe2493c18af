#pragma once
// Name matching shared by the folder search and the duplicate search: patterns and names
// are compared in upper case, where only the letters a to z are folded (by code, not by
// locale), so an accented capital never matches its small letter.
#include <stdexcept>
#include <string>

#include <boost/regex.hpp>

// The text with a to z upper-cased; every other unit unchanged.
std::wstring upperCaseCopy(const std::wstring& text);
// The same into `upper`, whose storage is reused (no allocation once it is large enough).
void upperCaseInto(std::wstring& upper, const wchar_t* text);

// A regular expression's source with its literal letters upper-cased: a backslash and the
// unit after it are copied unchanged (so \d, \w, \s and \\ keep their meaning), every other
// unit goes through upperCaseCopy's rule. "\d+\.txt" becomes "\d+\.TXT".
std::wstring prepareRegexPattern(const std::wstring& text);

// The prepared source compiled in Perl syntax; throws boost::regex_error for an invalid one.
boost::wregex compileNameExpression(const std::wstring& preparedSource);

// A name the expression could not be tested against within the matcher's limits: an
// expression that backtracks too much (nested repeats such as "(a+)+b") on a long name.
class NameMatchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when the whole upper-case name matches the expression (a full match, not a search).
// Throws NameMatchError, naming the expression, when the matcher gives up on the name.
bool matchNameExpression(const std::wstring& upperName, const boost::wregex& expression);

// True when the whole upper-cased name matches the expression (a full match, not a search).
bool matchUpperName(const std::wstring& fileName, const boost::wregex& expression);
