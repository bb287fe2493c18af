#pragma once
// What a search looks for beside the name, and the date and size tests built from it.
// Dates are local dates of the toolkit (invalid: no bound); sizes are in KB (negative: no
// bound) and become bytes as value x 1024 in 64 bits.
#include <cstdint>
#include <string>

#include <wx/datetime.h>

#include "platform/base/Types.h"

class GlobalData;

struct SearchCriteria {
  std::wstring findWhat;
  wxDateTime dateFrom;
  wxDateTime dateTo;
  int sizeMin = -1;
  int sizeMax = -1;

  bool hasDates() const { return dateFrom.IsValid() || dateTo.IsValid(); }
  bool hasSizes() const { return sizeMin >= 0 || sizeMax >= 0; }
};

// The modification-time range of a search, in UTC file times, both ends inclusive: from the
// start of dateFrom's day as given (00:00:00 unless a time is set) to 23:59:59.999 of dateTo's day.
class SearchDates {
 public:
  explicit SearchDates(const SearchCriteria& criteria);
  virtual ~SearchDates() = default;
  // False when the time lies before the lower bound or after the upper one.
  bool admits(const FILETIME& time) const;

  FILETIME from{0, 0};
  FILETIME to{0, 0};
  bool hasFrom = false;
  bool hasTo = false;
};

// The size range of a search in bytes, both ends inclusive.
class SearchSizes {
 public:
  explicit SearchSizes(const SearchCriteria& criteria);
  virtual ~SearchSizes() = default;
  bool admits(std::uint64_t bytes) const;

  std::int64_t minBytes = 0;
  std::int64_t maxBytes = 0;
  bool hasMin = false;
  bool hasMax = false;
};

// The positions of the folder values the searches read, taken from the disk store.
struct SearchIndexes {
  std::uint64_t name = 0;
  std::uint64_t fullPath = 0;
  std::uint64_t modificationTime = 0;
  std::uint64_t size = 0;
  std::uint64_t subtreeSize = 0;
  std::uint64_t hidden = 0;
  std::uint64_t visited = 0;  // graph level

  static SearchIndexes of(const GlobalData& store);
};

// The size and date parts of a long result title, then ", found": ", between A and B",
// ", at least A" or ", at most B" (formatSize with 2 decimals), then ", modified between D1
// and D2", ", modified after D1" or ", modified before D2" ("%d %b %Y", local time).
std::wstring criteriaDescription(const SearchCriteria& criteria);

// A find record's size from its two halves.
inline std::uint64_t findDataSize(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }
