#include "search/SearchNames.h"

namespace {

wchar_t upperUnit(wchar_t unit) { return unit >= L'a' && unit <= L'z' ? static_cast<wchar_t>(unit - L'a' + L'A') : unit; }

}  // namespace

std::wstring upperCaseCopy(const std::wstring& text) {
  std::wstring upper(text);
  for (wchar_t& unit : upper) unit = upperUnit(unit);
  return upper;
}

void upperCaseInto(const wchar_t* text, std::wstring& out) {
  out.assign(text);
  for (wchar_t& unit : out) unit = upperUnit(unit);
}

std::wstring prepareRegexPattern(const std::wstring& text) {
  std::wstring prepared;
  prepared.reserve(text.size());
  bool escaped = false;
  for (wchar_t unit : text) {
    prepared += escaped ? unit : upperUnit(unit);
    escaped = !escaped && unit == L'\\';
  }
  return prepared;
}

boost::wregex compileNameExpression(const std::wstring& preparedSource) {
  return boost::wregex(preparedSource, boost::regex_constants::perl);
}

bool matchUpperName(const std::wstring& fileName, const boost::wregex& expression) {
  return boost::regex_match(upperCaseCopy(fileName), expression);
}
