/*
 * Turns a list row into the values it shows and orders rows by them. A row stands either for a
 * file, read from its find record, or for a folder, read from its vertex's own properties; the two
 * kinds part in each reader, so the comparators can mix them. Both comparators pick a key by the
 * column's magnitude, get a three-way result from the readers and let the column's sign reverse
 * it.
 */
#include "panes/ListRows.h"

#include <string_view>
#include <vector>

#include "diagram/FileOrFolderPtr.h"
#include "disk/DiskPaths.h"
#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/Vertex.h"
#include "platform/files/FileTime.h"
#include "platform/files/UpperCase.h"

namespace {

// The folder's own value of class P, or null.
template <class P>
const qk::Placed<P>* folderValue(const FileOrFolderPtr* row) {
  const qk::Vertex* vertex = row != nullptr ? row->vertex() : nullptr;
  if (vertex == nullptr || vertex->ownProperties() == nullptr) return nullptr;
  const qk::ActualProperties& values = *vertex->ownProperties();
  // The position is looked up in this vertex's own set by class; one at or past count() means the
  // set lacks the value.
  const std::uint64_t index = values.indexOf(P());
  return index < values.count() ? &values.at<P>(index) : nullptr;
}

template <class P>
std::uint64_t folderSize(const FileOrFolderPtr* row) {
  const auto* value = folderValue<P>(row);
  return value != nullptr ? value->get() : 0;
}

std::uint64_t fileSize(const WIN32_FIND_DATAW* file) {
  // Widened before the shift, since shifting a 32-bit value by 32 is undefined. A high half of 1
  // and a low half of 5 give 4294967301.
  return (static_cast<std::uint64_t>(file->nFileSizeHigh) << 32) | file->nFileSizeLow;
}

template <class T>
int threeWay(const T& first, const T& second) {
  // Compared, not subtracted: the difference of two unsigned 64-bit sizes would wrap and could
  // lose its sign when cut to an int.
  return first < second ? -1 : (second < first ? 1 : 0);
}

// The row must not be null; compareResultItems() calls this only for two folder rows.
std::wstring rowFullPath(const FileOrFolderPtr* row) {
  std::wstring name;
  std::wstring path;
  std::vector<qk::Vertex*> vertices;
  std::vector<qk::Edge*> edges;
  getFullPath(row->vertex(), row->root, row->diskGraph, name, path, vertices, edges);
  return path;
}

// The row's name: a file's read in place, a folder's decoded into the buffer.
std::wstring_view nameOf(const FileOrFolderPtr* row, std::wstring& buffer) {
  if (row == nullptr) return std::wstring_view();
  if (!row->isFolder) return row->findData() != nullptr ? std::wstring_view(row->findData()->cFileName) : std::wstring_view();
  const auto* name = folderValue<qk::Name>(row);
  if (name == nullptr) return std::wstring_view();
  name->getInto(buffer);
  // The view points into the caller's buffer and holds only until that buffer changes, so
  // comparing two folder names takes two buffers.
  return buffer;
}

// The first differing character decides, otherwise the shorter name goes first: "abc" against
// "ABD" gives -1 at the third character, and "Doc" against "docs" gives -1 by length.
int compareViewsNoCase(std::wstring_view first, std::wstring_view second) {
  const std::size_t common = std::min(first.size(), second.size());
  for (std::size_t i = 0; i < common; ++i) {
    const wchar_t a = upperCase(first[i]);
    const wchar_t b = upperCase(second[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return threeWay(first.size(), second.size());
}

// The rows' names compared without case; the names are decoded into buffers kept by the
// thread, so that sorting many pairs allocates nothing per comparison.
int compareRowNames(const FileOrFolderPtr* first, const FileOrFolderPtr* second) {
  thread_local std::wstring firstName;
  thread_local std::wstring secondName;
  return compareViewsNoCase(nameOf(first, firstName), nameOf(second, secondName));
}

// The key shared by both comparators; negative keys reverse.
int signedResult(int result, long column) { return column < 0 ? -result : result; }

}  // namespace

std::uint64_t listItemSize(const FileOrFolderPtr* row) {
  if (row == nullptr) return 0;
  if (!row->isFolder) return row->findData() != nullptr ? fileSize(row->findData()) : 0;
  return folderSize<filesy::Size>(row) + folderSize<filesy::SubtreeSize>(row);
}

std::uint64_t listItemOwnSize(const FileOrFolderPtr* row) {
  if (row == nullptr) return 0;
  if (!row->isFolder) return row->findData() != nullptr ? fileSize(row->findData()) : 0;
  return folderSize<filesy::Size>(row);
}

std::wstring listItemName(const FileOrFolderPtr* row) {
  std::wstring name;
  // Copied out, because the view may point into the local buffer, which ends with this call.
  return std::wstring(nameOf(row, name));
}

DWORD listItemAttributes(const FileOrFolderPtr* row) {
  if (row == nullptr) return 0;
  if (!row->isFolder) return row->findData() != nullptr ? row->findData()->dwFileAttributes : 0;
  const auto* flags = folderValue<filesy::AttributeFlags>(row);
  return flags != nullptr ? flags->get() : 0;
}

FILETIME listItemTime(const FileOrFolderPtr* row) {
  if (row == nullptr) return FILETIME{0, 0};
  if (!row->isFolder) return row->findData() != nullptr ? row->findData()->ftLastWriteTime : FILETIME{0, 0};
  const auto* time = folderValue<filesy::ModificationTime>(row);
  return time != nullptr ? time->get() : FILETIME{0, 0};
}

int compareNamesNoCase(const std::wstring& first, const std::wstring& second) {
  return compareViewsNoCase(first, second);
}

int compareContentsItems(const FileOrFolderPtr* first, const FileOrFolderPtr* second, long column) {
  int result = 0;
  switch (column < 0 ? -column : column) {
    case 1: result = compareRowNames(first, second); break;
    case 2: result = threeWay(listItemSize(first), listItemSize(second)); break;
    case 3: {
      const FILETIME a = listItemTime(first);
      const FILETIME b = listItemTime(second);
      // Gives -1, 0 or 1, so the sign can be reversed like that of the other keys.
      result = CompareFileTime(&a, &b);
      break;
    }
    case 4: result = threeWay(listItemAttributes(first), listItemAttributes(second)); break;
    default: break;
  }
  // With column -2 and sizes 10 and 20 the comparison gives -1 and this turns it into 1, so the
  // larger row goes first.
  return signedResult(result, column);
}

int compareResultItems(const FileOrFolderPtr* first, const FileOrFolderPtr* second, long column) {
  int result = 0;
  switch (column < 0 ? -column : column) {
    case 1: result = compareRowNames(first, second); break;
    case 2: result = threeWay(listItemSize(first), listItemSize(second)); break;
    case 3: result = threeWay(listItemOwnSize(first), listItemOwnSize(second)); break;
    case 4:
      // Both paths are built anew from the graph at each comparison, which makes this key dearer
      // than the others. A pair with a file or a missing row stays equal.
      if (first != nullptr && second != nullptr && first->isFolder && second->isFolder)
        result = compareNamesNoCase(rowFullPath(first), rowFullPath(second));
      break;
    default: break;
  }
  return signedResult(result, column);
}

bool compareByNameNoCase(const FileOrFolderPtr* first, const FileOrFolderPtr* second) {
  // Equal names give false both ways round, as a sort's predicate must.
  return compareRowNames(first, second) < 0;
}
