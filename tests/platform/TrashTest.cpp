/*
 * Runs the Windows shell's recycle, query and empty calls on mapped drives and checks what they
 * leave in the home trash on disk. Each recycled item shows up twice there: the item itself under
 * files, and a record of its original path under info. The helpers read both folders directly, so
 * the tests do not depend on the shell calls to judge their own results. The home trash is shared
 * by the tests, so SetUp clears it before the drives are mapped.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "ShellTestHome.h"
#include "platform/base/Names.h"
#include "platform/base/WinError.h"
#include "platform/shell/Trash.h"

namespace {

// Turns each %XX into its byte, so "a%20b" gives "a b". A percent sign with fewer than two
// characters after it is copied as it stands; two characters that are no hex number make stoi
// throw.
std::string percentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A missing folder gives an empty set rather than an error.
std::set<std::string> entriesOf(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) names.insert(entry.path().filename());
  return names;
}

class TrashTest : public ShellFixture {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(testHomeTrash());
    mapDrives();
  }
  int recycle(const std::wstring& path) {
    // The operation holds only a pointer into this string, so it has to live until the call
    // returns. FOF_ALLOWUNDO is what asks for the trash instead of a permanent delete.
    const std::wstring from = doubleZero(path);
    SHFILEOPSTRUCTW op{nullptr, FO_DELETE, from.c_str(), nullptr, FOF_ALLOWUNDO | FOF_NOCONFIRMATION, FALSE,
                       nullptr, nullptr};
    return SHFileOperationW(&op);
  }
  // The original host paths the home trash's info files record.
  std::set<std::string> recordedPaths() {
    std::set<std::string> paths;
    for (const std::string& name : entriesOf(testHomeTrash() + "/info")) {
      std::ifstream in(testHomeTrash() + "/info/" + name);
      for (std::string line; std::getline(in, line);)
        if (line.rfind("Path=", 0) == 0) paths.insert(percentDecoded(line.substr(5)));
    }
    return paths;
  }
  SHQUERYRBINFO query(LPCWSTR root) {
    // The caller must fill in the structure's size before the call.
    SHQUERYRBINFO info{sizeof(SHQUERYRBINFO), 0, 0};
    EXPECT_EQ(SHQueryRecycleBinW(root, &info), S_OK);
    return info;
  }
};

TEST_F(TrashTest, SameNamesFromTwoFoldersKeepTheirOriginalPaths) {
  // A backslash is a separator in Windows paths, a line feed would split an info file's line, and
  // the byte 0xff is not valid UTF-8.
  const std::string odd = "x\\y\nz\xff";
  tree_.file("drive/a/" + odd + "/in.txt", "i");
  tree_.file("drive/b/" + odd, "f");
  EXPECT_EQ(recycle(L"C:\\a\\" + hostNameToWide(odd)), 0);
  EXPECT_EQ(recycle(L"C:\\b\\" + hostNameToWide(odd)), 0);
  EXPECT_FALSE(exists("drive/a/" + odd));
  EXPECT_FALSE(exists("drive/b/" + odd));
  // Both items have the same name, so two entries mean that neither overwrote the other.
  EXPECT_EQ(entriesOf(testHomeTrash() + "/files").size(), 2u);
  EXPECT_EQ(recordedPaths(), (std::set<std::string>{tree_ / ("drive/a/" + odd), tree_ / ("drive/b/" + odd)}));
}

TEST_F(TrashTest, RecycledLinkLeavesItsTarget) {
  tree_.file("outside/t/x.txt", "x");
  tree_.folder("drive");
  tree_.link("drive/ln", tree_ / "outside/t");
  EXPECT_EQ(recycle(L"C:\\ln"), 0);
  EXPECT_FALSE(exists("drive/ln"));
  EXPECT_TRUE(exists("outside/t/x.txt"));
  // lstat looks at the link itself; stat would follow it and report the folder.
  struct stat st;
  ASSERT_EQ(::lstat((testHomeTrash() + "/files/ln").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(TrashTest, ItemNoTrashTakesFailsAndStays) {
  if (!mountAt("stick")) GTEST_SKIP() << "mounting not permitted";
  // The top-folder trash cannot be made: its name is taken by a file.
  tree_.file("stick/.Trash-" + std::to_string(::getuid()), "not a folder");
  tree_.file("stick/item.txt", "i");
  mapDrives("E=" + (tree_ / "stick"));
  EXPECT_EQ(recycle(L"E:\\item.txt"), static_cast<int>(ERROR_NOT_SUPPORTED));
  EXPECT_TRUE(exists("stick/item.txt"));
}

TEST_F(TrashTest, QueryCountsItemsAndBytesAndRereadsOnlyOnChange) {
  tree_.file("drive/one", std::string(1048576, 'a'));
  tree_.file("drive/two/half", std::string(524288, 'b'));
  tree_.file("drive/three", std::string(524288, 'c'));
  for (const wchar_t* path : {L"C:\\one", L"C:\\two", L"C:\\three"}) ASSERT_EQ(recycle(path), 0);
  SHQUERYRBINFO info = query(L"C:\\");
  // The folder "two" counts as one item, yet the file in it counts towards the size: 1048576 +
  // 524288 + 524288 = 2097152.
  EXPECT_EQ(info.i64NumItems, 3);
  EXPECT_EQ(info.i64Size, 2097152);

  // One more, trashed by the desktop's own tool.
  tree_.file("drive/four", "");
  const std::string command = "gio trash '" + (tree_ / "drive/four") + "'";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "gio trash not available";
  // A null root asks for all drives together. The empty file adds an item but no bytes.
  info = query(nullptr);
  EXPECT_EQ(info.i64NumItems, 4);
  EXPECT_EQ(info.i64Size, 2097152);

  // Nothing changed since (the folders' times lie in the past): no entry is read again.
  const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const char* sub : {"/info", "/files"})
    ASSERT_EQ(::utimensat(AT_FDCWD, (testHomeTrash() + sub).c_str(), past, 0), 0);
  // The folders' times have just been changed, so this query may still read entries. The counter
  // is taken after it, and only the next query is measured.
  query(L"C:\\");
  const std::uint64_t read = trashEntriesReadForTests();
  EXPECT_EQ(query(L"C:\\").i64NumItems, 4);
  EXPECT_EQ(trashEntriesReadForTests(), read);
}

TEST_F(TrashTest, EmptyAsksThenRemovesEveryItemAndInfoFile) {
  tree_.file("drive/f.txt", "f");
  tree_.file("drive/dir/in.txt", "i");
  ASSERT_EQ(recycle(L"C:\\f.txt"), 0);
  ASSERT_EQ(recycle(L"C:\\dir"), 0);
  answer(Answer::no);
  EXPECT_EQ(SHEmptyRecycleBinW(nullptr, L"C:\\", 0), E_ABORT);
  EXPECT_EQ(entriesOf(testHomeTrash() + "/files").size(), 2u);
  EXPECT_EQ(questions_.size(), 1u);
  EXPECT_EQ(permanent_, std::vector<bool>{true});  // emptying deletes for good
  answer(Answer::yes);
  EXPECT_EQ(SHEmptyRecycleBinW(nullptr, L"C:\\", 0), S_OK);
  // Checked first because entriesOf also returns an empty set for a missing folder.
  EXPECT_TRUE(std::filesystem::is_directory(testHomeTrash() + "/files"));
  EXPECT_TRUE(entriesOf(testHomeTrash() + "/files").empty());
  EXPECT_TRUE(entriesOf(testHomeTrash() + "/info").empty());
  EXPECT_EQ(query(L"C:\\").i64NumItems, 0);
}

}  // namespace
