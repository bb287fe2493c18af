/*
 * Checks reading the configuration of an installed service and finding its data folder, against a
 * service record kept under a temporary system root. The fixture points KESTRIX_SYSROOT into its
 * own tree, each test creates that folder, and some then install a record, full or bare. Two tests
 * switch the service manager to unprivileged calls to show that reading works without full access.
 */
#include <string>

#include <gtest/gtest.h>

#include "disk/ServiceFolder.h"
#include "platform/base/LastError.h"
#include "platform/registry/Registry.h"
#include "platform/services/ServiceManager.h"
#include "support/ScopedEnv.h"
#include "support/ServiceRecord.h"
#include "support/TempTree.h"

namespace {

// Starts with marks, 99 and a dash, that the installed records do not contain, so a field still
// holding its mark was not written by the query.
struct Config {
  std::uint32_t startType = 99, errorControl = 99;
  std::wstring binaryPath = L"-", displayName = L"-", account = L"-", group = L"-", dependencies = L"-",
               description = L"-";
  bool query() {
    return queryServiceConfig(startType, errorControl, binaryPath, displayName, account, group, dependencies,
                              description);
  }
};

class ServiceQueryTest : public ::testing::Test {
 protected:
  // The switch lives outside the fixture and would carry over into later tests; TearDown also runs
  // when a fatal assertion ends a test early.
  void TearDown() override { setServiceManagerUnprivilegedForTests(false); }
  void install(bool full) {
    installServiceRecord(full ? L"Kestrix change watcher" : L"");
    if (!full) return;
    RegistryKey key(RegistryRoot::LocalMachine, L"SYSTEM\\CurrentControlSet\\Services\\QkQelService");
    // A fatal failure here leaves only install; the test that called it goes on.
    ASSERT_TRUE(key.Create());
    key.SetValue(L"Group", L"Watchers");
    key.SetValue(L"DependOnService", L"First\nSecond");
    key.SetValue(L"Description", L"Watches the disks");
  }

  TempTree tree_;
  // Must stay below tree_, whose path it uses: members are built in the order of their
  // declaration.
  ScopedEnv sysroot_{"KESTRIX_SYSROOT", (tree_ / "sysroot").c_str()};
};

TEST_F(ServiceQueryTest, ReadsTheServiceRecord) {
  tree_.folder("sysroot");
  install(true);
  setServiceManagerUnprivilegedForTests(true);  // an ordinary account sees it too
  Config config;
  ASSERT_TRUE(config.query());
  EXPECT_EQ(config.startType, 2u);
  EXPECT_EQ(config.errorControl, 1u);
  EXPECT_EQ(config.binaryPath, L"/usr/bin/KestrixService");
  EXPECT_EQ(config.displayName, L"Kestrix change watcher");
  EXPECT_EQ(config.account, L"LocalSystem");
  EXPECT_EQ(config.group, L"Watchers");
  // The record lists First and Second on two lines, and only the first is expected back.
  EXPECT_EQ(config.dependencies, L"First");
  EXPECT_EQ(config.description, L"Watches the disks");
}

TEST_F(ServiceQueryTest, ARecordWithoutDescriptionLeavesItAlone) {
  tree_.folder("sysroot");
  install(false);
  Config config;
  ASSERT_TRUE(config.query());
  EXPECT_EQ(config.displayName, L"");
  // The display name was overwritten with an empty text, while the absent description keeps its
  // mark.
  EXPECT_EQ(config.description, L"-");
}

TEST_F(ServiceQueryTest, AMissingServiceFailsWith1060) {
  tree_.folder("sysroot");
  Config config;
  EXPECT_FALSE(config.query());
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  EXPECT_EQ(config.startType, 99u);
}

TEST_F(ServiceQueryTest, SizeProbeAndRights) {
  tree_.folder("sysroot");
  install(true);
  setServiceManagerUnprivilegedForTests(true);
  EXPECT_EQ(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(OpenServiceW(manager, L"QkQelService", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  SC_HANDLE service = OpenServiceW(manager, L"QkQelService", SERVICE_QUERY_CONFIG);
  ASSERT_NE(service, nullptr);
  DWORD needed = 0;
  // Without a buffer the call fails but stores the size it needs. That is more than the structure
  // alone, because the strings it points to lie in the same buffer.
  EXPECT_FALSE(QueryServiceConfigW(service, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_GT(needed, sizeof(QUERY_SERVICE_CONFIGW));
  EXPECT_TRUE(CloseServiceHandle(service));
  EXPECT_TRUE(CloseServiceHandle(manager));
}

TEST_F(ServiceQueryTest, TheServiceDataFolderLiesUnderTheSystemRoot) {
  tree_.folder("sysroot");
  std::wstring path;
  ASSERT_TRUE(serviceDataFolder(path));
  // The test made only sysroot, so the folders below it come from the call.
  EXPECT_TRUE(std::filesystem::is_directory(tree_ / "sysroot/ProgramData/Brelvox/Kestrix/Service"));
  // The suffix has 11 + 1 + 7 + 1 + 7 + 1 + 7 = 35 characters; a shorter path would make substr
  // throw.
  EXPECT_EQ(path.substr(path.size() - 35), L"ProgramData\\Brelvox\\Kestrix\\Service");
  ASSERT_TRUE(serviceDataFolder(path));  // an existing folder stays as it is
}

}  // namespace
