/*
 * Turns the user's search bounds into forms that are quick to test and to show. SearchDates and
 * SearchSizes convert the bounds once, when constructed, and their admits methods then only
 * compare; an absent bound lets everything through on its side. SearchIndexes copies property
 * positions out of the store's schema, and criteriaDescription words the same bounds for a title.
 */
#include "search/SearchCriteria.h"

#include "disk/GlobalData.h"
#include "framework/GuiHelpers.h"
#include "framework/SizeText.h"
#include "platform/files/FileTime.h"

SearchDates::SearchDates(const SearchCriteria& criteria) {
  if (criteria.dateFrom.IsValid()) {
    hasFrom = true;
    dateTimeToFileTime(criteria.dateFrom, from);
  }
  if (criteria.dateTo.IsValid()) {
    hasTo = true;
    // The setters change the object in place, so the end of day is set on a copy. With dateTo on 5
    // March, a file modified at 18:00 that day is still admitted.
    wxDateTime end = criteria.dateTo;
    end.SetHour(23).SetMinute(59).SetSecond(59).SetMillisecond(999);
    dateTimeToFileTime(end, to);
  }
}

bool SearchDates::admits(const FILETIME& time) const {
  if (hasFrom && CompareFileTime(&from, &time) > 0) return false;
  return !(hasTo && CompareFileTime(&time, &to) > 0);
}

// Widening before the multiplication keeps large KB values from overflowing int. A minimum of 2
// becomes 2048, so 2048 bytes pass and 2047 do not.
SearchSizes::SearchSizes(const SearchCriteria& criteria)
    : minBytes(static_cast<std::int64_t>(criteria.sizeMin) * 1024),
      maxBytes(static_cast<std::int64_t>(criteria.sizeMax) * 1024),
      hasMin(criteria.sizeMin >= 0),
      hasMax(criteria.sizeMax >= 0) {}

bool SearchSizes::admits(std::uint64_t bytes) const {
  // The flag is tested first because an unset bound is negative and would turn into a huge number
  // in the unsigned cast.
  if (hasMin && bytes < static_cast<std::uint64_t>(minBytes)) return false;
  return !(hasMax && bytes > static_cast<std::uint64_t>(maxBytes));
}

SearchIndexes SearchIndexes::of(const GlobalData& store) {
  SearchIndexes indexes;
  indexes.name = store.schema().propertyIndex[PropertySchema::vertexName];
  indexes.fullPath = store.schema().propertyIndex[PropertySchema::vertexFullPath];
  indexes.modificationTime = store.schema().propertyIndex[PropertySchema::vertexModificationTime];
  indexes.size = store.schema().propertyIndex[PropertySchema::vertexSize];
  indexes.subtreeSize = store.schema().propertyIndex[PropertySchema::vertexSubtreeSize];
  indexes.hidden = store.schema().propertyIndex[PropertySchema::vertexHidden];
  indexes.visited = store.schema().propertyIndex[PropertySchema::graphVertexVisited];
  return indexes;
}

namespace {

std::wstring dateText(const wxDateTime& date) { return date.Format("%d %b %Y").ToStdWstring(); }

}  // namespace

// The text starts with a comma because it continues a title. Without bounds it is just ", found";
// with only dateFrom on 5 March 2024 it is ", modified after 05 Mar 2024, found" under English
// month names.
std::wstring criteriaDescription(const SearchCriteria& criteria) {
  std::wstring text;
  const auto size = [](int kb) { return formatSizeText(static_cast<ULONGLONG>(kb) * 1024, 2); };
  if (criteria.sizeMin >= 0 && criteria.sizeMax >= 0) {
    text += L", between " + size(criteria.sizeMin) + L" and " + size(criteria.sizeMax);
  } else if (criteria.sizeMin >= 0) {
    text += L", at least " + size(criteria.sizeMin);
  } else if (criteria.sizeMax >= 0) {
    text += L", at most " + size(criteria.sizeMax);
  }
  const bool from = criteria.dateFrom.IsValid();
  const bool to = criteria.dateTo.IsValid();
  if (from && to) {
    text += L", modified between " + dateText(criteria.dateFrom) + L" and " + dateText(criteria.dateTo);
  } else if (from) {
    text += L", modified after " + dateText(criteria.dateFrom);
  } else if (to) {
    text += L", modified before " + dateText(criteria.dateTo);
  }
  return text + L", found";
}

