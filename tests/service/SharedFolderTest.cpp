// The shared block's folder as the service program creates it, and the deletion of the block's
// file, which waits for the last mapper to let go.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "disk/SharedMemory.h"
#include "service/SharedFolder.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class SharedFolderTest : public ::testing::Test {
 protected:
  fs::path shared() const { return fs::path(root_.path()) / "ProgramData/Brelvox/Shared"; }

  TempDir root_;
  ScopedEnv sysroot_{"KESTRIX_SYSROOT", root_.path().c_str()};
};

TEST_F(SharedFolderTest, CreatesTheFolderWithItsParents) {
  std::ostringstream out;
  EXPECT_TRUE(createSharedFolder(out));
  EXPECT_EQ(out.str(), "");
  struct stat info {};
  ASSERT_EQ(::stat(shared().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0022, 0u);
  EXPECT_TRUE(createSharedFolder(out));  // already there
}

// A folder that cannot be made or used is named once, in host form, with why; the level at
// fault is named when it is a parent. A planted link is never followed.
TEST_F(SharedFolderTest, AFailureNamesTheFolderInOneFormAndSaysWhy) {
  const fs::path root = root_.path();
  TempDir elsewhere;
  const struct {
    const char* what;
    std::function<void()> spoil;
    std::string reason;
  } cases[] = {
      {"a link planted for a level",
       [&] {
         fs::create_directories(root / "ProgramData");
         fs::create_directory_symlink(elsewhere.path(), root / "ProgramData/Brelvox");
       },
       (root / "ProgramData/Brelvox").string() + ": Not a directory"},
      {"a file where the common folder belongs",
       [&] { std::ofstream(root / "ProgramData") << "a file where the folder belongs"; },
       (root / "ProgramData").string() + ": Not a directory"},
      {"a Shared folder others can write",
       [&] {
         fs::create_directories(shared());
         fs::permissions(shared(), fs::perms::all);
       },
       "other accounts can write it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root / "ProgramData");
    c.spoil();
    std::ostringstream out;
    EXPECT_FALSE(createSharedFolder(out));
    EXPECT_EQ(out.str(), "Failed to create " + shared().string() + ": " + c.reason + "\n");
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  }
}

TEST_F(SharedFolderTest, RemovesTheBlockOnlyWhenNobodyMapsIt) {
  std::ostringstream out;
  ASSERT_TRUE(createSharedFolder(out));
  EXPECT_FALSE(removeSharedMemory());  // missing: nothing to do
  {
    SharedMemory mapped;
    std::wstring error;
    ASSERT_TRUE(mapped.open_or_create(error));
    EXPECT_FALSE(removeSharedMemory());
    EXPECT_TRUE(fs::exists(shared() / "Brelvox.QEL"));
  }
  EXPECT_TRUE(removeSharedMemory());
  EXPECT_FALSE(fs::exists(shared() / "Brelvox.QEL"));
}

}  // namespace
