/*
 * Checks how Windows environment names resolve on the host: a case changes host variables through
 * ScopedEnv, then reads a name back with environmentVariable, the buffer calls or the
 * special-folder call. The fixture pins the drive map, HOME and the system root, so expected
 * defaults are exact strings. ScopedEnv objects nest: an inner one overrides the fixture's value
 * until its scope ends.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/LastError.h"
#include "platform/base/WinError.h"
#include "platform/drives/Environment.h"
#include "platform/drives/Paths.h"
#include "platform/shell/SpecialFolders.h"
#include "support/ScopedEnv.h"
#include "support/RootMount.h"
#include "support/TempDir.h"

namespace {

// The marker keeps a name that was not found apart from one found with an empty value.
std::wstring get(const wchar_t* name) {
  std::wstring value;
  return environmentVariable(name, value) ? value : L"<unset>";
}

}  // namespace

// C: is the root file system, as the drive assignment makes it, so defaults come in drive form;
// the cases only map names and touch no file.
class EnvironmentFixture : public ::testing::Test {
 protected:
  // Members are built before SetUp runs, so KESTRIX_DRIVES is already in place when the map is
  // reset.
  void SetUp() override { resetDriveMapForTests(); }
  void TearDown() override { resetDriveMapForTests(); }
  ScopedEnv drives_{"KESTRIX_DRIVES", ("C=" + rootMountPoint).c_str()};
  ScopedEnv home_{"HOME", "/home/ann"};
  // The trailing slash must not reach results: hostSystemRoot() is expected as "/srv/sys", and
  // joined paths hold a single separator.
  ScopedEnv root_{"KESTRIX_SYSROOT", "/srv/sys/"};
};

struct DefaultCase {
  const wchar_t* name;
  // When null, sourceValue and withSource are null too and must not be read.
  const char* hostSource;  // the host variable the default follows, or null
  const char* sourceValue;
  const wchar_t* withSource;
  // L"<any>" leaves the result unchecked, as for USERPROFILE once HOME is gone.
  const wchar_t* withoutSource;
};

class PerUserDefaults : public EnvironmentFixture, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(PerUserDefaults, FollowTheHostAndYieldToASetValue) {
  const DefaultCase& c = GetParam();
  std::string name(c.name, c.name + std::wcslen(c.name));
  // An inherited value would win over the default, so the name itself goes first.
  ScopedEnv unset(name.c_str(), nullptr);
  if (c.hostSource) {
    {
      // The block ends this removal before the same variable gets a value below. APPDATA, for
      // example, falls back to C:\home\ann\.config here and follows /x/conf to C:\x\conf
      // afterwards.
      ScopedEnv source(c.hostSource, nullptr);
      if (std::wstring(c.withoutSource) != L"<any>") {
        EXPECT_EQ(get(c.name), c.withoutSource);
      }
    }
    ScopedEnv source(c.hostSource, c.sourceValue);
    EXPECT_EQ(get(c.name), c.withSource);
  } else {
    EXPECT_EQ(get(c.name), c.withoutSource);
  }
  ScopedEnv set(name.c_str(), "/placed/by/test");
  // A set value comes back as it stands, while a default such as /x/data is turned into drive
  // form.
  EXPECT_EQ(get(c.name), L"/placed/by/test");
  std::wstring otherCase(c.name);
  for (wchar_t& ch : otherCase) ch = static_cast<wchar_t>(std::towlower(ch));
  EXPECT_EQ(get(otherCase.c_str()), L"/placed/by/test");  // names are case-insensitive
}

// The last argument names each test after its variable, so rows need distinct names made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PerUserDefaults,
    ::testing::Values(
        DefaultCase{L"LOCALAPPDATA", "XDG_DATA_HOME", "/x/data", L"C:\\x\\data", L"C:\\home\\ann\\.local\\share"},
        DefaultCase{L"APPDATA", "XDG_CONFIG_HOME", "/x/conf", L"C:\\x\\conf", L"C:\\home\\ann\\.config"},
        DefaultCase{L"USERPROFILE", "HOME", "/home/bob", L"C:\\home\\bob", L"<any>"},
        DefaultCase{L"TEMP", "TMPDIR", "/x/t", L"C:\\x\\t", L"C:\\tmp"},
        DefaultCase{L"TMP", "TMPDIR", "/x/t", L"C:\\x\\t", L"C:\\tmp"},
        DefaultCase{L"SystemDrive", nullptr, nullptr, nullptr, L"C:"},
        DefaultCase{L"SystemRoot", nullptr, nullptr, nullptr, L"C:\\srv\\sys"}),
    [](const auto& info) { return std::string(info.param.name, info.param.name + std::wcslen(info.param.name)); });

TEST_F(EnvironmentFixture, HostFactsWithAndWithoutAValue) {
  for (const char* name : {"USERNAME", "PROCESSOR_ARCHITECTURE", "NUMBER_OF_PROCESSORS"}) {
    ScopedEnv unset(name, nullptr);
    std::wstring wide(name, name + std::strlen(name));
    // Read while the name is unset, so the checks further down still see the host's own fact after
    // "given" is set.
    std::wstring value = get(wide.c_str());
    ASSERT_NE(value, L"<unset>") << name;
    ScopedEnv set(name, "given");
    EXPECT_EQ(get(wide.c_str()), L"given");
#if defined(__x86_64__)
    if (std::string(name) == "PROCESSOR_ARCHITECTURE") {
      EXPECT_EQ(value, L"AMD64");
    }
#endif
    if (std::string(name) == "NUMBER_OF_PROCESSORS") {
      EXPECT_GE(std::stol(value), 1);
    }
    if (std::string(name) == "USERNAME") {
      std::string user = getpwuid(geteuid())->pw_name;
      EXPECT_EQ(value, std::wstring(user.begin(), user.end()));
    }
  }
}

TEST_F(EnvironmentFixture, MachineWideFoldersFollowOnlyTheSystemRoot) {
  // Host variables of the same names are set to show that they are ignored, unlike the per-user
  // names, where a set value wins.
  ScopedEnv programData("ProgramData", "/elsewhere");
  ScopedEnv allUsers("ALLUSERSPROFILE", "/elsewhere");
  EXPECT_EQ(get(L"ProgramData"), L"C:\\srv\\sys\\ProgramData");
  EXPECT_EQ(get(L"ALLUSERSPROFILE"), L"C:\\srv\\sys\\ProgramData");
  EXPECT_EQ(commonAppDataFolder(), L"C:\\srv\\sys\\ProgramData");
  EXPECT_EQ(hostSystemRoot(), "/srv/sys");
  // Overrides the fixture's root for the rest of the test, which brings out the built-in
  // /var/lib/kestrix.
  ScopedEnv defaultRoot("KESTRIX_SYSROOT", nullptr);
  EXPECT_EQ(get(L"ProgramData"), L"C:\\var\\lib\\kestrix\\ProgramData");
}

TEST_F(EnvironmentFixture, GetAndSetThroughBuffers) {
  ScopedEnv cleanup("KESTRIX_TEST_VALUE", nullptr);
  // A missing name and an empty value both return 0; only the last error tells them apart,
  // ERROR_ENVVAR_NOT_FOUND here and ERROR_SUCCESS for the empty value below.
  EXPECT_EQ(GetEnvironmentVariableW(L"KESTRIX_TEST_VALUE", nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
  ASSERT_TRUE(SetEnvironmentVariableW(L"KESTRIX_TEST_VALUE", L"K\u00F6ln"));
  wchar_t small[4];
  // The value has 4 characters. A buffer of 4 has no room for the terminator, so the call returns
  // the needed size, 5; once it fits, the result is 4, without the terminator.
  EXPECT_EQ(GetEnvironmentVariableW(L"KESTRIX_TEST_VALUE", small, 4), 5u);
  wchar_t buffer[16];
  EXPECT_EQ(GetEnvironmentVariableW(L"KESTRIX_TEST_VALUE", buffer, 16), 4u);
  EXPECT_EQ(std::wstring(buffer), L"K\u00F6ln");
  ASSERT_TRUE(SetEnvironmentVariableW(L"KESTRIX_TEST_VALUE", L""));
  EXPECT_EQ(GetEnvironmentVariableW(L"KESTRIX_TEST_VALUE", buffer, 16), 0u);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  ASSERT_TRUE(SetEnvironmentVariableW(L"KESTRIX_TEST_VALUE", nullptr));
  EXPECT_EQ(GetEnvironmentVariableW(L"KESTRIX_TEST_VALUE", buffer, 16), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
  // The host separates name and value at the first '=', so a name cannot hold one.
  EXPECT_FALSE(SetEnvironmentVariableW(L"A=B", L"x"));
}

TEST_F(EnvironmentFixture, CommonAppDataThroughTheShell) {
  TempDir sysroot;
  ScopedEnv root("KESTRIX_SYSROOT", sysroot.path().c_str());
  char path[MAX_PATH];
  ASSERT_FALSE(SHGetSpecialFolderPathA(nullptr, path, 0x001a, TRUE));  // a per-user folder: none here
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // With FALSE the path is reported although the folder is missing, and nothing is created.
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_APPDATA, FALSE));
  // Each slash becomes one backslash: a root of /tmp/x would give C:\tmp\x\ProgramData.
  EXPECT_EQ(path, "C:" + std::regex_replace(sysroot.path(), std::regex("/"), "\\") + "\\ProgramData");
  EXPECT_FALSE(std::filesystem::exists(sysroot.path() + "/ProgramData"));
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_APPDATA, TRUE));
  EXPECT_TRUE(std::filesystem::is_directory(sysroot.path() + "/ProgramData"));
  std::filesystem::remove(sysroot.path() + "/ProgramData");
  // The link leads to a real folder, so a check that followed it would succeed.
  std::filesystem::create_directory_symlink("/", sysroot.path() + "/ProgramData");
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_APPDATA, TRUE));  // a link is no folder
}
