// Start at boot: the unit and the systemctl calls, against a stand-in systemd.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/LastError.h"
#include "platform/base/RegularFiles.h"
#include "platform/drives/Environment.h"
#include "platform/services/ServiceBoot.h"
#include "platform/services/ServiceManager.h"
#include "support/FileText.h"
#include "support/TempDir.h"

namespace {

// Gives each test its own systemd folder, unit folder and systemctl script, so no test enables
// anything on the real machine.
class ServiceBoot : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir((stand_.path() + "/systemd").c_str(), 0755);
    ::mkdir((stand_.path() + "/units").c_str(), 0755);
    // The script appends its arguments as one line per call, so the calls file is an ordered log
    // that can be compared as text.
    std::ofstream(stand_.path() + "/systemctl") << "#!/bin/sh\necho \"$@\" >> " << stand_.path() << "/calls\n";
    ::chmod((stand_.path() + "/systemctl").c_str(), 0755);
    // Must be in place before a service is created, because creating an automatic one already
    // writes the unit and runs systemctl.
    setServiceBootHostForTests(ServiceBootHost{stand_.path() + "/systemd", stand_.path() + "/units",
                                               stand_.path() + "/systemctl", "/opt/kx/kestrix-services"});
    manager_ = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  }
  void TearDown() override {
    CloseServiceHandle(manager_);
    setServiceBootHostForTests(ServiceBootHost{"/nonexistent", "/nonexistent", "/bin/false", ""});
  }
  SC_HANDLE create(const wchar_t* name, DWORD startType) {
    return CreateServiceW(manager_, name, nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, startType,
                          SERVICE_ERROR_NORMAL, L"/bin/true", nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  // Expected to be empty when there is no unit, which is how the tests check that it is gone.
  std::string unit() const { return readFileText(stand_.path() + "/units/kestrix-services.service"); }
  std::string calls() const { return readFileText(stand_.path() + "/calls"); }

  TempDir stand_;
  SC_HANDLE manager_ = nullptr;
};

TEST_F(ServiceBoot, FirstAutomaticServiceEnablesTheUnitAndTheLastDisablesIt) {
  SC_HANDLE manual = create(L"kx_boot_manual", SERVICE_DEMAND_START);
  ASSERT_NE(manual, nullptr);
  // A service started on demand does not touch systemd.
  EXPECT_EQ(calls(), "");
  SC_HANDLE first = create(L"kx_boot_a", SERVICE_AUTO_START);
  SC_HANDLE second = create(L"kx_boot_b", SERVICE_AUTO_START);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The second automatic service adds no line: only going from none to one enables the unit.
  EXPECT_EQ(calls(), "enable kestrix-services.service\n");
  const std::string text = unit();
  EXPECT_NE(text.find("\nType=oneshot\nRemainAfterExit=yes\n"), std::string::npos) << text;
  // The unit carries both variables because a start at boot does not inherit this environment.
  // KESTRIX_DRIVES must be set for the test to build the expected text.
  EXPECT_NE(text.find("\nEnvironment=\"KESTRIX_SYSROOT=" + hostSystemRoot() + "\" \"KESTRIX_DRIVES=" +
                      std::getenv("KESTRIX_DRIVES") + "\"\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nExecStart=\"/opt/kx/kestrix-services\" start\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nExecStop=\"/opt/kx/kestrix-services\" shutdown\n"), std::string::npos) << text;

  ASSERT_TRUE(DeleteService(first));
  // The other automatic service remains, so the unit stays enabled.
  EXPECT_EQ(calls(), "enable kestrix-services.service\n");
  // A change of start type counts as the last automatic service going.
  ASSERT_TRUE(ChangeServiceConfigW(second, SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  // The last one going both disables the unit and removes its file.
  EXPECT_EQ(calls(), "enable kestrix-services.service\ndisable kestrix-services.service\n");
  EXPECT_EQ(unit(), "");
  // The first service is already deleted, so its second deletion may fail and the result is
  // ignored; its handle still needs closing.
  for (SC_HANDLE service : {first, second, manual}) {
    DeleteService(service);
    CloseServiceHandle(service);
  }
}

std::vector<std::string> durableEvents;

TEST_F(ServiceBoot, TheUnitIsWrittenAsideSyncedAndRenamed) {
  durableEvents.clear();
  setDurableWriteHookForTests([](const char* what, const std::string& path) { durableEvents.push_back(what + (" " + path)); });
  SC_HANDLE service = create(L"kx_boot_durable", SERVICE_AUTO_START);
  // Removed before the first ASSERT, so an early exit cannot leave the hook installed for other
  // tests.
  setDurableWriteHookForTests(nullptr);
  ASSERT_NE(service, nullptr);
  const std::string units = stand_.path() + "/units";
  // Keeps only events under the unit folder, in the order they came.
  std::vector<std::string> unitEvents;  // the machine hive is saved too
  for (const std::string& event : durableEvents)
    if (event.find(units) != std::string::npos) unitEvents.push_back(event);
  EXPECT_EQ(unitEvents, (std::vector<std::string>{"file " + units + "/kestrix-services.service.tmp",
                                                     "rename " + units + "/kestrix-services.service",
                                                     "folder " + units}));
  struct stat info {};
  ASSERT_EQ(::stat((units + "/kestrix-services.service").c_str(), &info), 0);
  // The mask covers the set-id and sticky bits too, so the mode must be exactly 0644.
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  DeleteService(service);
  CloseServiceHandle(service);
}

TEST_F(ServiceBoot, NothingWithoutSystemd) {
  // Replaces the host from SetUp. Only the systemd folder is missing while the unit folder and
  // script still work, so its absence alone must stop the calls.
  setServiceBootHostForTests(ServiceBootHost{stand_.path() + "/absent", stand_.path() + "/units",
                                             stand_.path() + "/systemctl", "/opt/kx/kestrix-services"});
  SC_HANDLE service = create(L"kx_boot_c", SERVICE_AUTO_START);
  // Creating an automatic service still succeeds; just the boot setup is left out.
  ASSERT_NE(service, nullptr);
  DeleteService(service);
  CloseServiceHandle(service);
  EXPECT_EQ(calls(), "");
  EXPECT_EQ(unit(), "");
}

}  // namespace
