// The criteria the find and duplicate dialogs build: a name pattern (wildcards, or a regular
// expression when asked), a size range in KB and a date range, tested against names, sizes
// and times. The first byte says whether the pattern is an expression; the next 16 give the
// two sizes and the two dates (days from 1601-01-01, each when its top bit is clear); the rest
// is the pattern and the names, separated by NUL. Names are cut at 260 units, as the file
// systems' names are.
//   - A wildcard pattern taken apart once answers as the one-pass matcher does.
//   - An expression either fails to compile with boost::regex_error, or every name matches,
//     fails, or ends in NameMatchError (the expression backtracks too much): no other outcome.
//   - The size and date tests admit exactly the values inside their bounds.
#include <cstring>
#include <string>
#include <vector>

#include <wx/datetime.h>

#include "FuzzSupport.h"
#include "framework/Wildcard.h"
#include "search/SearchCriteria.h"
#include "search/SearchNames.h"
#include "search/WildcardPattern.h"

namespace {

constexpr std::size_t headerSize = 17;
constexpr std::size_t longestName = 260;

template <class T>
T take(const std::uint8_t* data) {
  T value;
  std::memcpy(&value, data, sizeof value);
  return value;
}

// A date of the dialogs' range (years 1601 to 9999) or no date.
wxDateTime dateOf(std::uint32_t bits) {
  if ((bits & 0x80000000u) != 0) return wxDateTime();
  const double firstDay = 2305813.5;  // 1601-01-01 as a Julian day number
  return wxDateTime(firstDay + static_cast<double>(bits % 3067000u));
}

void checkWildcard(const std::wstring& pattern, const std::vector<std::wstring>& names) {
  const std::wstring upper = upperCaseCopy(pattern);
  const WildcardPattern parts(upper);
  for (const std::wstring& name : names)
    if (parts.matchesAsciiNoCase(name.c_str()) != wildcardMatchAsciiNoCase(name.c_str(), upper.c_str()))
      fuzzFailure("the pattern taken apart answers otherwise");
}

void checkExpression(const std::wstring& pattern, const std::vector<std::wstring>& names) {
  boost::wregex expression;
  try {
    expression = compileNameExpression(prepareRegexPattern(pattern));
  } catch (const boost::regex_error&) {
    return;
  }
  for (const std::wstring& name : names) {
    try {
      matchUpperName(name, expression);
    } catch (const NameMatchError& error) {
      if (std::strstr(error.what(), "is too complex") == nullptr) fuzzFailure("an unclear match error", error.what());
    }
  }
}

void checkRanges(const SearchCriteria& criteria, const std::uint8_t* data) {
  const SearchSizes sizes(criteria);
  const auto bytes = take<std::uint64_t>(data) >> (data[0] & 63);
  const bool inside = (criteria.sizeMin < 0 || bytes >= static_cast<std::uint64_t>(criteria.sizeMin) * 1024) &&
                      (criteria.sizeMax < 0 || bytes <= static_cast<std::uint64_t>(criteria.sizeMax) * 1024);
  if (sizes.admits(bytes) != inside) fuzzFailure("the size test disagrees with its bounds");
  const SearchDates dates(criteria);
  const auto time = take<std::uint64_t>(data + 8);
  const FILETIME file{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
  const std::uint64_t from = std::uint64_t{dates.from.dwHighDateTime} << 32 | dates.from.dwLowDateTime;
  const std::uint64_t to = std::uint64_t{dates.to.dwHighDateTime} << 32 | dates.to.dwLowDateTime;
  const bool within = (!dates.hasFrom || time >= from) && (!dates.hasTo || time <= to);
  if (dates.admits(file) != within) fuzzFailure("the date test disagrees with its bounds");
  criteriaDescription(criteria);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < headerSize) return 0;
  SearchCriteria criteria;
  criteria.sizeMin = take<std::int32_t>(data + 1);
  criteria.sizeMax = take<std::int32_t>(data + 5);
  criteria.dateFrom = dateOf(take<std::uint32_t>(data + 9));
  criteria.dateTo = dateOf(take<std::uint32_t>(data + 13));
  std::vector<std::wstring> parts(1);
  for (wchar_t c : wideFromBytes(data + headerSize, size - headerSize)) {
    if (c == L'\0') {
      parts.emplace_back();
    } else if (parts.size() == 1 || parts.back().size() < longestName) {
      parts.back().push_back(c);
    }
  }
  criteria.findWhat = parts.front();
  const std::vector<std::wstring> names(parts.begin() + 1, parts.end());
  if ((data[0] & 1) != 0) {
    checkExpression(criteria.findWhat, names);
  } else {
    checkWildcard(criteria.findWhat, names);
  }
  checkRanges(criteria, data + 1);
  return 0;
}
