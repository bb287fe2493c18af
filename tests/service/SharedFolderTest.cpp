// The shared block's folder as the service program creates it, and the deletion of the block's
// file, which waits for the last mapper to let go.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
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

TEST_F(SharedFolderTest, FollowsNoPlantedLink) {
  TempDir elsewhere;
  fs::create_directories(fs::path(root_.path()) / "ProgramData");
  fs::create_directory_symlink(elsewhere.path(), fs::path(root_.path()) / "ProgramData/Brelvox");
  std::ostringstream out;
  EXPECT_FALSE(createSharedFolder(out));
  EXPECT_NE(out.str().find("Failed to create "), std::string::npos);
  EXPECT_NE(out.str().find("\\Brelvox\\Shared\n"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST_F(SharedFolderTest, AFailureNamesTheFolderAlsoWhenTheCommonFolderCannotBeMade) {
  std::ofstream(fs::path(root_.path()) / "ProgramData") << "a file where the folder belongs";
  std::ostringstream out;
  EXPECT_FALSE(createSharedFolder(out));
  EXPECT_NE(out.str().find("ProgramData\\Brelvox\\Shared\n"), std::string::npos) << out.str();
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
