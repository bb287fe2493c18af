/*
 * Shortens changed paths to a bounded form and keeps them in an ordered set, one record per path.
 * insertChange and mergeChange differ only in the time of a path already there: the first keeps
 * it, the second takes the later one. collapseChanges relies on the sort order, which puts a
 * folder before the paths below it.
 */
#include "service/ChangeRecord.h"

#include <algorithm>

#include "disk/PathElements.h"

namespace {

constexpr std::size_t keptElements = 8;

}  // namespace

std::wstring cutChangePath(std::wstring_view folder, bool& subtree) {
  const PathElements elements = splitPathElements(folder);
  const std::size_t head = (elements.drive.empty() ? 0 : 1) + (elements.rooted ? 1 : 0);
  const std::size_t total = head + elements.names.size() + (elements.trailingSeparator ? 1 : 0);
  subtree = total > keptElements;
  // Drive and root count towards the eight, so "C:\1\2\3\4\5\6\7" has 9 elements and becomes
  // "C:\1\2\3\4\5\6" with subtree set.
  const std::size_t names = std::min(elements.names.size(), keptElements - head);
  std::wstring path = elements.drive;
  if (elements.rooted) path += L'\\';
  for (std::size_t i = 0; i < names; ++i) {
    if (i > 0) path += L'\\';
    path += elements.names[i];
  }
  // The trailing separator needs a free place: after drive, root and six names it is dropped.
  if (elements.trailingSeparator && head + names < keptElements) path += L'\\';
  if (path.empty()) {
    subtree = false;
    return L"\\";
  }
  return path;
}

void insertChange(ChangeRecordSet& set, const std::wstring& path, std::int64_t time, bool subtree) {
  // Serves twice: it finds an equal path, or else gives the position for the hinted insert.
  const auto found = set.lower_bound(std::wstring_view(path));
  if (found != set.end() && found->path == path) {
    if (subtree) found->subtree = true;
    return;
  }
  set.emplace_hint(found, ChangeRecord{path, subtree, time, path.size()});
}

void mergeChange(ChangeRecordSet& set, const std::wstring& path, std::int64_t time, bool subtree) {
  const auto found = set.find(std::wstring_view(path));
  if (found == set.end()) {
    set.insert(ChangeRecord{path, subtree, time, path.size()});
    return;
  }
  found->time = std::max(found->time, time);
  if (subtree) found->subtree = true;
}

namespace {

bool liesBelow(const ChangeRecord& below, const ChangeRecord& top) {
  const std::size_t n = top.pathLength;
  // Requires text after the separator, so "C:\Data\" is not below "C:\Data", but "C:\Data\x" is.
  return below.path.size() > n + 1 && below.path[n] == L'\\' &&
         below.path.compare(0, n, top.path, 0, std::min(n, top.path.size())) == 0;
}

}  // namespace

void collapseChanges(ChangeRecordSet& set) {
  auto taken = set.begin();
  while (taken != set.end()) {
    auto next = std::next(taken);
    while (next != set.end() && liesBelow(*next, *taken)) {
      taken->subtree = true;
      // Erasing from a std::set leaves taken valid, and its time stays as it was.
      next = set.erase(next);
    }
    taken = next;
  }
}
