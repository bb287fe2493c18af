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

TEST_F(ServiceSettings, LoadTakesLowBitsAndAnyVerboseAsOne) {
  key_->SetValue("PollingFrequency", 70000L);
  key_->SetValue("Verbose", 7L);
  const ServiceTick tick = loaded();
  EXPECT_EQ(tick.pollingFrequency, 4464);
  EXPECT_TRUE(tick.verbose);
  EXPECT_TRUE(serviceVerbose.load());
  {
    SharedBlockSection block(memory_, BlockLockWait::forever());
    saveServiceSettings(*key_, block);
  }
  long verbose = 0;
  long polling = 0;
  EXPECT_TRUE(key_->QueryValue("Verbose", &verbose));
  EXPECT_TRUE(key_->QueryValue("PollingFrequency", &polling));
  EXPECT_EQ(verbose, 1);
  EXPECT_EQ(polling, 4464);
}

TEST_F(ServiceSettings, ANegativePeriodIsNotSaved) {
  key_->SetValue("PollingFrequency", 7L);
  {
    SharedBlockSection block(memory_, BlockLockWait::forever());
    serviceStarted(block, 0xFFFBu, 0u);  // -5 in the block's 16 bits, as another account may write it
    saveServiceSettings(*key_, block);
  }
  long polling = 0;
  EXPECT_TRUE(key_->QueryValue("PollingFrequency", &polling));
  EXPECT_EQ(polling, 7);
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
