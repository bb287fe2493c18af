/*
 * Folds names and regular expressions to upper case by one rule, so that a case-sensitive full
 * match ignores the case of a to z. An expression goes through prepareRegexPattern and then
 * compileNameExpression; a name is folded by matchUpperName, or beforehand by the caller of
 * matchNameExpression. If either side missed its folding, small letters on it would not meet the
 * capitals on the other.
 */
#include "search/SearchNames.h"

#include <cstdint>

#include "framework/TextConversion.h"

namespace {

// The text with every unit that has no UTF-8 form replaced by U+FFFD, for a message.
std::string showableUtf8(std::wstring text) {
  for (wchar_t& unit : text) {
    const auto code = static_cast<std::uint32_t>(unit);
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) unit = 0xFFFD;
  }
  return wideToUtf8(text);
}

wchar_t upperUnit(wchar_t unit) { return unit >= L'a' && unit <= L'z' ? static_cast<wchar_t>(unit - L'a' + L'A') : unit; }

}  // namespace

void upperCaseInto(std::wstring& upper, const wchar_t* text) {
  upper.assign(text);
  for (wchar_t& unit : upper) unit = upperUnit(unit);
}

std::wstring upperCaseCopy(const std::wstring& text) {
  std::wstring upper(text);
  for (wchar_t& unit : upper) unit = upperUnit(unit);
  return upper;
}

std::wstring prepareRegexPattern(const std::wstring& text) {
  std::wstring prepared;
  prepared.reserve(text.size());
  bool escaped = false;
  for (wchar_t unit : text) {
    prepared += escaped ? unit : upperUnit(unit);
    // A backslash that is itself escaped starts no new escape: in \\d the second one is copied and
    // clears the flag, so the d counts as a literal and becomes D.
    escaped = !escaped && unit == L'\\';
  }
  return prepared;
}

boost::wregex compileNameExpression(const std::wstring& preparedSource) {
  return boost::wregex(preparedSource, boost::regex_constants::perl);
}

bool matchNameExpression(const std::wstring& upperName, const boost::wregex& expression) {
  try {
    return boost::regex_match(upperName, expression);
  } catch (const std::runtime_error&) {
    // Boost.Regex ends a match that needs too many states or too deep a recursion.
    constexpr std::size_t shownUnits = 40;
    // Only the quoted name is cut, not the length given with it: a name of 45 units shows its
    // first 40 and "..." but is reported with 45 characters.
    const std::wstring shown =
        upperName.size() > shownUnits ? upperName.substr(0, shownUnits) + L"..." : upperName;
    throw NameMatchError(showableUtf8(L"The regular expression \"" + expression.str() +
                                    L"\" is too complex to test against the name \"" + shown + L"\" (" +
                                    std::to_wstring(upperName.size()) +
                                    L" characters). Simplify the expression: avoid nested repeats such as "
                                    L"(A+)+ and alternatives that match the same text."));
  }
}

bool matchUpperName(const std::wstring& fileName, const boost::wregex& expression) {
  return matchNameExpression(upperCaseCopy(fileName), expression);
}
