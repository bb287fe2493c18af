#pragma once
// The row functions of the file and folder lists: what a row shows (name, size, time,
// attributes) and the orderings the lists sort by. A folder row reads its vertex's own
// values by property class, so no disk store is needed; a missing value reads as 0 or "".
// The caller holds whatever guards the disk graph.
#include <cstdint>
#include <string>

#include "platform/base/Types.h"

class FileOrFolderPtr;

// A file row's size from its record; a folder row's Size + SubtreeSize. 0 without a row.
std::uint64_t listItemSize(const FileOrFolderPtr* row);
// The row's name: a file's name from its record, a folder's Name.
std::wstring listItemName(const FileOrFolderPtr* row);
// A file's attribute bits, a folder's AttributeFlags.
DWORD listItemAttributes(const FileOrFolderPtr* row);
// A file's last-write time, a folder's ModificationTime.
FILETIME listItemTime(const FileOrFolderPtr* row);
// A file's size, a folder's Size alone.
std::uint64_t listItemOwnSize(const FileOrFolderPtr* row);

// Case-insensitive order of two names (each character upper-cased): negative, 0, positive.
int compareNamesNoCase(const std::wstring& first, const std::wstring& second);

// The comparators of the lists' sorting. column: its magnitude picks the key, its sign the
// direction (negative reverses); any other magnitude compares equal.
// Contents list: 1 name (no case), 2 listItemSize, 3 time, 4 attribute bits.
int compareContentsItems(const FileOrFolderPtr* first, const FileOrFolderPtr* second, long column);
// Result lists: 1 name (no case), 2 listItemSize, 3 own size, 4 full path (no case; two
// folder rows only, otherwise equal).
int compareResultItems(const FileOrFolderPtr* first, const FileOrFolderPtr* second, long column);

// Whether the first folder row goes before the second: Name without regard to case.
bool compareByNameNoCase(const FileOrFolderPtr* first, const FileOrFolderPtr* second);
