// The row functions: sizes, and the contents and result orderings by column and sign.
#include "ListFixture.h"

#include "diagram/FileOrFolderPtr.h"
#include "panes/ListRows.h"
#include "platform/files/FileTime.h"

namespace {

// Splits the 64-bit size into the two 32-bit halves the find record holds: 5 << 32 becomes high 5,
// low 0.
WIN32_FIND_DATAW fileRecord(const wchar_t* name, std::uint64_t size, std::uint64_t time, DWORD attributes) {
  WIN32_FIND_DATAW record{};
  // wcsncpy writes no terminator when the name fills the count; the zeroed record and the one
  // element left over keep the name terminated.
  std::wcsncpy(record.cFileName, name, MAX_PATH - 1);
  record.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  record.nFileSizeLow = static_cast<DWORD>(size);
  record.ftLastWriteTime = makeFileTime(time);
  record.dwFileAttributes = attributes;
  return record;
}

struct OrderCase {
  const char* label;
  int first;   // row index: 0 file "b.txt", 1 folder "A" (own 10, below 100), 2 folder "c" (own 50, below 0)
  int second;
  // The magnitude picks the column and a negative value reverses the order. The two functions
  // number columns differently: 3 is the time for contents but the own size for results.
  long column;
  bool contents;  // compareContentsItems, else compareResultItems
  int sign;       // of the expected result
};

class RowOrder : public ListTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(RowOrder, ByColumnAndSign) {
  qk::Vertex* a = folder(L"A", 10);
  // Puts A's total at 110 against c's 50 while its own 10 stays below c's 50, so ordering by total
  // and by own size give opposite signs.
  folder(L"A\\deep", 100);
  qk::Vertex* c = folder(L"c", 50);
  computeSizes();
  // The file's time, 200, lies between the two folders' 300 and 100.
  value<filesy::ModificationTime>(a, PropertySchema::vertexModificationTime).set(makeFileTime(300));
  value<filesy::ModificationTime>(c, PropertySchema::vertexModificationTime).set(makeFileTime(100));
  value<filesy::AttributeFlags>(a, PropertySchema::vertexAttributeFlags).set(FILE_ATTRIBUTE_DIRECTORY);
  const WIN32_FIND_DATAW file = fileRecord(L"b.txt", 60, 200, FILE_ATTRIBUTE_ARCHIVE);
  FileOrFolderPtr fileRow(&file);
  FileOrFolderPtr aRow(a, record_.graph, record_.rootVertex);
  FileOrFolderPtr cRow(c, record_.graph, record_.rootVertex);
  // The order must match the row indexes described in OrderCase.
  const FileOrFolderPtr* rows[] = {&fileRow, &aRow, &cRow};
  const OrderCase& test = GetParam();
  const int result = test.contents ? compareContentsItems(rows[test.first], rows[test.second], test.column)
                                   : compareResultItems(rows[test.first], rows[test.second], test.column);
  // Reduces the result to -1, 0 or 1, since a comparison may return any magnitude: 7 gives 1 - 0 =
  // 1, -3 gives 0 - 1 = -1.
  EXPECT_EQ((result > 0) - (result < 0), test.sign) << test.label;
}

// Expected signs follow from the rows: file 60 against c's 50 gives 1, and time 200 against A's
// 300 gives -1.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowOrder,
    ::testing::Values(OrderCase{"name ignores case", 1, 0, 1, true, -1}, OrderCase{"name reversed", 1, 0, -1, true, 1},
                      OrderCase{"size: folder counts its subtree", 1, 2, 2, true, 1},
                      OrderCase{"size descending", 1, 2, -2, true, -1},
                      OrderCase{"file size against folder", 0, 2, 2, true, 1},
                      OrderCase{"time", 0, 1, 3, true, -1}, OrderCase{"attributes", 0, 1, 4, true, 1},
                      OrderCase{"unknown column equal", 0, 1, 7, true, 0},
                      OrderCase{"results: own size", 1, 2, 3, false, -1},
                      OrderCase{"results: total size", 1, 2, 2, false, 1},
                      OrderCase{"results: full path of folders", 1, 2, 4, false, -1},
                      OrderCase{"results: full path with a file is equal", 0, 1, 4, false, 0}));

TEST_F(ListTest, FileRowOwnsItsRecord) {
  // Only the high half of this size is nonzero, so a size read from the low half alone would come
  // out as 0.
  auto file = std::make_unique<WIN32_FIND_DATAW>(fileRecord(L"x", 5ull << 32, 0, 0));
  FileOrFolderPtr row(file.get());
  // Freed before the row is read, so the checks below hold only if the row copied the record; a
  // kept pointer would dangle.
  file.reset();  // the scan's record is gone
  EXPECT_EQ(listItemSize(&row), 5ull << 32);
  EXPECT_EQ(listItemName(&row), L"x");
}

}  // namespace
