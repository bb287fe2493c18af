// Joining and splitting host paths, as the change watchers build the paths they report: a name
// below the root is "/name", never "//name", and a relative path's root is the empty text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/PathNames.h"

TEST(PathNames, JoinParentAndBaseName) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  };
  for (const Case& c : {Case{"/", "n", "/n"}, Case{"/a", "n", "/a/n"}, Case{"", "n", "n"}, Case{"a/b", "n", "a/b/n"}}) {
    const std::string joined = joinPath(c.folder, c.name);
    EXPECT_EQ(joined, c.joined) << c.folder;
    if (c.folder[0] == '/') {
      EXPECT_EQ(parentOf(joined), c.folder) << joined;
    }
    EXPECT_EQ(baseName(joined), c.name) << joined;
  }
  EXPECT_EQ(parentOf("name"), "/");
  EXPECT_EQ(baseName("name"), "name");
}

TEST(PathNames, RealPathResolvesLinksAndIsEmptyForNothing) {
  const std::string folder = testing::TempDir() + "path-names-real";
  std::filesystem::create_directories(folder + "/a");
  std::filesystem::remove(folder + "/link");
  std::filesystem::create_directory_symlink(folder + "/a", folder + "/link");
  EXPECT_EQ(realPath(folder + "/link/../a"), realPath(folder) + "/a");
  EXPECT_EQ(realPath(folder + "/missing"), "");
  std::filesystem::remove_all(folder);
}
