// The service's registry settings and the shared block.
#include <gtest/gtest.h>

#include "disk/SharedBlock.h"
#include "disk/SharedMemory.h"
#include "service/ServiceSettings.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace {

class ServiceSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.folder("sysroot/ProgramData/Brelvox/Shared");
    std::wstring error;
    ASSERT_TRUE(memory_.open_or_create(error));
    key_ = openServiceKey();
    ASSERT_NE(key_, nullptr);
  }
  // The block's fields after loading, starting from pollingFrequency 30 and verbose 0.
  ServiceTick loaded() {
    SharedBlockSection block(memory_, BlockLockWait::forever());
    serviceStarted(block, 30u, 0u);
    loadServiceSettings(*key_, block);
    return readServiceTick(block);
  }

  TempTree tree_;
  ScopedEnv sysroot_{"KESTRIX_SYSROOT", (tree_ / "sysroot").c_str()};
  SharedMemory memory_;
  std::unique_ptr<RegKey> key_;
};

TEST_F(ServiceSettings, KeyIsCreatedLevelByLevel) {
  EXPECT_EQ(key_->GetName(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Brelvox\\Kestrix\\Service");
  EXPECT_TRUE(RegKey(RegKey::HKLM, "SOFTWARE\\Brelvox\\Kestrix\\Service").Exists());
}

// A stored period is taken only within 0 to 600 s (any account's GUI may have put garbage
// into the block, and an older service stored it); the block keeps its own otherwise.
TEST_F(ServiceSettings, LoadTakesAValidPeriodAndAnyVerboseAsOne) {
  const struct {
    long stored;
    int inBlock;
    bool refused;
  } cases[] = {{0, 0, false}, {600, 600, false}, {601, 30, true}, {70000, 30, true}, {9017, 30, true}, {-1, 30, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    key_->SetValue("PollingFrequency", c.stored);
    key_->SetValue("Verbose", 7L);
    SharedBlockSection block(memory_, BlockLockWait::forever());
    serviceStarted(block, 30u, 0u);
    const std::wstring refused = loadServiceSettings(*key_, block);
    const ServiceTick tick = readServiceTick(block);
    EXPECT_EQ(tick.pollingFrequency, c.inBlock);
    EXPECT_EQ(!refused.empty(), c.refused);
    EXPECT_TRUE(tick.verbose);
    EXPECT_TRUE(serviceVerbose.load());
  }
}

// Only a valid period in the block is saved; the stored value stays otherwise.
TEST_F(ServiceSettings, OnlyAValidPeriodIsSaved) {
  const struct {
    std::uint32_t inBlock;  // the block's 16 bits
    long stored;
  } cases[] = {{0xFFFBu, 7}, {601, 7}, {9017, 7}, {600, 600}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inBlock);
    key_->SetValue("PollingFrequency", 7L);
    {
      SharedBlockSection block(memory_, BlockLockWait::forever());
      serviceStarted(block, c.inBlock, 1u);
      saveServiceSettings(*key_, block);
    }
    long polling = 0, verbose = 0;
    EXPECT_TRUE(key_->QueryValue("PollingFrequency", &polling));
    EXPECT_TRUE(key_->QueryValue("Verbose", &verbose));
    EXPECT_EQ(polling, c.stored);
    EXPECT_EQ(verbose, 1);
  }
}

TEST_F(ServiceSettings, AbsentValuesKeepTheBlocks) {
  const ServiceTick tick = loaded();
  EXPECT_EQ(tick.pollingFrequency, 30);
  EXPECT_FALSE(tick.verbose);
  EXPECT_FALSE(serviceVerbose.load());
  EXPECT_EQ(loadIgnoreList(*key_), L"RECYCLER\nRecovery\nSystem Volume Information\n$*\n{*\nMSHist*\n");
  key_->SetValue("IgnoreList", "a*\n");
  EXPECT_EQ(loadIgnoreList(*key_), L"a*\n");
}

}  // namespace
