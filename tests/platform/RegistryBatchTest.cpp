/*
 * Checks that a RegistryWriteBatch holds back the registry writes of its thread until Commit,
 * which stores them with one replacement of the hive file. The fixture gives each test a hive of
 * its own in a temporary folder and counts the replacements through a write hook. Since a batch is
 * visible only to its own thread, a second thread is used to see what is really stored and to
 * write past the batch.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/base/LastError.h"
#include "platform/registry/Registry.h"
#include "support/FileText.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

// Atomic because the hook also runs on other threads, as when a test's second thread stores a
// value.
std::atomic<int> replacements{0};

RegistryKey settingsKey() {
  return RegistryKey(RegistryRoot::CurrentUser, L"Software\\Brelvox\\Kestrix\\Settings");
}

// What another thread (outside this thread's batch) reads of a number; nullopt when absent.
std::optional<LONG> numberSeenElsewhere(const std::wstring& name) {
  std::optional<LONG> seen;
  // Joined at once, so the captured references stay valid and the answer is complete on return.
  std::thread([&] {
    LONG value = 0;
    if (settingsKey().QueryValue(name, &value)) seen = value;
  }).join();
  return seen;
}

// A temporary home and configuration folder; counts the hive file replacements.
class RegistryBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    replacements = 0;
    setRegistryWriteHookForTests([] { ++replacements; });
  }
  void TearDown() override { setRegistryWriteHookForTests(nullptr); }
  std::string userHive() const { return dir_.path() + "/config/Brelvox/registry.reg"; }

  // Declared first, since both variables below are built from its path. Destruction runs the other
  // way round: the variables are restored before the folder object goes.
  TempDir dir_;
  ScopedEnv home_{"HOME", dir_.path().c_str()};
  ScopedEnv config_{"XDG_CONFIG_HOME", (dir_.path() + "/config").c_str()};
};

}  // namespace

TEST_F(RegistryBatch, WritesAreSeenOnTheirThreadAndStoredOnceAtCommit) {
  // The batch starts before the key is created, so even the key stays pending and no hive file
  // exists until the commit.
  RegistryWriteBatch batch(RegistryRoot::CurrentUser);
  RegistryKey key = settingsKey();
  ASSERT_TRUE(key.Create());
  for (LONG i = 0; i < 20; ++i) ASSERT_TRUE(key.SetValue(L"N" + std::to_wstring(i), i));
  ASSERT_TRUE(key.SetValue(L"Gone", L"x"));
  ASSERT_TRUE(key.DeleteValue(L"Gone"));

  LONG value = 0;
  EXPECT_TRUE(key.QueryValue(L"N7", &value));
  EXPECT_EQ(value, 7);
  EXPECT_FALSE(key.HasValue(L"Gone"));
  // Absent, not 0: the optional is empty because the other thread finds no such value.
  EXPECT_FALSE(numberSeenElsewhere(L"N7"));
  EXPECT_FALSE(std::filesystem::exists(userHive()));

  ASSERT_TRUE(batch.Commit());
  EXPECT_EQ(replacements, 1);
  EXPECT_EQ(numberSeenElsewhere(L"N19"), 19);
  EXPECT_EQ(readFileText(userHive()).find("Gone"), std::string::npos);
}

TEST_F(RegistryBatch, ACommitKeepsWhatOthersStoredMeanwhile) {
  RegistryKey key = settingsKey();
  ASSERT_TRUE(key.Create());
  ASSERT_TRUE(key.SetValue(L"Before", 1));
  RegistryWriteBatch batch(RegistryRoot::CurrentUser);
  ASSERT_TRUE(key.SetValue(L"Mine", 2));
  // Stored directly, after the batch began. The commit must apply its writes to the hive as it is
  // by then; writing back a state read earlier would lose "Theirs".
  std::thread([] { EXPECT_TRUE(settingsKey().SetValue(L"Theirs", 3)); }).join();
  ASSERT_TRUE(batch.Commit());
  for (const wchar_t* name : {L"Before", L"Mine", L"Theirs"}) EXPECT_TRUE(numberSeenElsewhere(name)) << name;
}

TEST_F(RegistryBatch, AJoinedBatchWritesWithTheOutermostAndUncommittedWritesAreDropped) {
  ASSERT_TRUE(settingsKey().Create());
  // Creating the key outside a batch replaced the file already; that is not to be counted.
  replacements = 0;
  {
    RegistryWriteBatch outer(RegistryRoot::CurrentUser);
    {
      RegistryWriteBatch inner(RegistryRoot::CurrentUser);
      ASSERT_TRUE(settingsKey().SetValue(L"Inner", 1));
      // The inner commit succeeds but stores nothing itself; its write waits for the outer one.
      EXPECT_TRUE(inner.Commit());
    }
    EXPECT_EQ(replacements, 0);
    ASSERT_TRUE(outer.Commit());
    EXPECT_EQ(replacements, 1);
    // The outer batch is still open after its commit, so this write is pending again and is
    // dropped when the batch ends.
    ASSERT_TRUE(settingsKey().SetValue(L"Dropped", 2));
  }
  EXPECT_EQ(numberSeenElsewhere(L"Inner"), 1);
  EXPECT_FALSE(numberSeenElsewhere(L"Dropped"));
  EXPECT_EQ(replacements, 1);
}

// The hive as another writer or a hand edit leaves it between the batch's writes and its commit.
struct FailedCommitCase {
  const char* name;
  const char* hiveMeanwhile;
  DWORD error;
};

class RegistryBatchFailure : public RegistryBatch, public ::testing::WithParamInterface<FailedCommitCase> {};

TEST_P(RegistryBatchFailure, LeavesTheHiveAsItWas) {
  RegistryKey key = settingsKey();
  ASSERT_TRUE(key.Create());
  RegistryKey other(RegistryRoot::CurrentUser, L"Software\\Brelvox\\Other");
  ASSERT_TRUE(other.Create());
  replacements = 0;
  {
    RegistryWriteBatch batch(RegistryRoot::CurrentUser);
    ASSERT_TRUE(other.SetValue(L"First", 1));
    ASSERT_TRUE(key.SetValue(L"Second", 2));
    // Written straight to the file, past the hook, so the replacement count stays 0.
    std::ofstream(userHive(), std::ios::trunc) << GetParam().hiveMeanwhile;
    // In "KeyRemoved" the key for "First" still exists and only the one for "Second" is gone. The
    // commit still fails as a whole, and "First" is not stored either.
    EXPECT_FALSE(batch.Commit());
    EXPECT_EQ(GetLastError(), GetParam().error);
  }
  EXPECT_EQ(readFileText(userHive()), GetParam().hiveMeanwhile);
  EXPECT_EQ(replacements, 0);
  EXPECT_FALSE(std::filesystem::exists(userHive() + ".tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Registry, RegistryBatchFailure,
    ::testing::Values(
        // An unparsable hive reads as empty (its bytes kept beside): the batch's keys are gone.
        FailedCommitCase{"Unparsable", "[HKEY_CURRENT_USER\\Software\\Brelvox]\n\"X\"=dword:zz\n",
                         ERROR_FILE_NOT_FOUND},
        FailedCommitCase{"KeyRemoved", "[HKEY_CURRENT_USER\\Software\\Brelvox\\Other]\n\"Kept\"=dword:00000001\n",
                         ERROR_FILE_NOT_FOUND}),
    [](const auto& info) { return std::string(info.param.name); });
