// The service manager's life cycle with a real service process (kx_fixture_service).
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/base/LastError.h"
#include "platform/drives/Environment.h"
#include "platform/services/ServiceBoot.h"
#include "platform/services/ServiceDispatcher.h"
#include "platform/services/ServiceManager.h"
#include "platform/services/ServiceRecord.h"
#include "support/FileText.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

const wchar_t* const serviceName = L"kx_fixture_service";

std::wstring widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

class ServiceLifeCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    // These settings are shared by the whole process, so TearDown sets the timeout again;
    // otherwise a later user would inherit 15000, or the 500 of ServiceStartRefused.
    setServiceBootHostForTests(ServiceBootHost{"/nonexistent", "/nonexistent", "/bin/false", ""});
    setServiceStartTimeoutForTests(15000);
    manager_ = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager_, nullptr);
  }
  void TearDown() override {
    setServiceManagerUnprivilegedForTests(false);
    removeService();
    CloseServiceHandle(manager_);
    setServiceStartTimeoutForTests(30000);
  }
  // Does nothing when service_ is null, so a test may call it early or close the handle itself and
  // TearDown still works.
  void removeService() {
    if (service_ != nullptr) {
      // A stop sent during start-up is refused, as ControlWhileStartingIsRefused shows, so a
      // pending start first gets up to 500 x 10 ms = 5 s to settle.
      for (int i = 0; i < 500 && status().dwCurrentState == SERVICE_START_PENDING; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      SERVICE_STATUS stopped{};
      ControlService(service_, SERVICE_CONTROL_STOP, &stopped);
      waitFor(SERVICE_STOPPED);
      // Deleting follows the stop because a running service is only marked for deletion, and the
      // next test could not create the same name until it had stopped.
      DeleteService(service_);
      CloseServiceHandle(service_);
      service_ = nullptr;
    }
  }

  // Overwrites service_ without closing what it held, so a test that calls this twice must keep
  // the first handle itself. A failed creation leaves service_ null.
  SC_HANDLE create(DWORD startType = SERVICE_DEMAND_START, const std::wstring& image = widen(KX_FIXTURE_SERVICE)) {
    service_ = CreateServiceW(manager_, serviceName, L"Fixture", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                              startType, SERVICE_ERROR_NORMAL, image.c_str(), nullptr, nullptr, L"\0", nullptr,
                              nullptr);
    return service_;
  }
  // 0 when started, else the error.
  DWORD start(const wchar_t* mode = nullptr) {
    const wchar_t* arguments[] = {mode};
    return StartServiceW(service_, mode ? 1 : 0, arguments) ? 0 : GetLastError();
  }
  SERVICE_STATUS_PROCESS status() {
    // Zeroed so that a failed query, besides failing the test, reads as state 0, which is none of
    // the SERVICE_ states (SERVICE_STOPPED is 1).
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    EXPECT_TRUE(QueryServiceStatusEx(service_, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                     sizeof status, &needed));
    return status;
  }
  // Looks before it sleeps, so a state already reached returns at once; otherwise it gives up
  // after 1500 x 10 ms, about 15 s.
  bool waitFor(DWORD state) {
    for (int i = 0; i < 1500; ++i) {
      if (status().dwCurrentState == state) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  SC_HANDLE manager_ = nullptr;
  SC_HANDLE service_ = nullptr;
};

TEST_F(ServiceLifeCycle, StartsRunsAndStops) {
  ASSERT_NE(create(), nullptr);
  EXPECT_EQ(status().dwCurrentState, SERVICE_STOPPED);
  ASSERT_EQ(start(), 0u);
  EXPECT_TRUE(waitFor(SERVICE_RUNNING));
  EXPECT_GT(status().dwProcessId, 0u);
  EXPECT_EQ(start(), ERROR_SERVICE_ALREADY_RUNNING);

  struct stat info {};
  ASSERT_EQ(::stat((hostSystemRoot() + "/services/kx_fixture_service.status").c_str(), &info), 0);
  // Readable by everyone, which OrdinaryAccountReadsTheStatus relies on, while the control socket
  // and its folder below are open to their owner alone.
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  ASSERT_EQ(::stat((hostSystemRoot() + "/services/control/kx_fixture_service.sock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((hostSystemRoot() + "/services/control").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);

  SERVICE_STATUS after{};
  ASSERT_TRUE(ControlService(service_, SERVICE_CONTROL_STOP, &after));
  EXPECT_TRUE(waitFor(SERVICE_STOPPED));
  EXPECT_EQ(status().dwWin32ExitCode, 0u);
  EXPECT_FALSE(ControlService(service_, SERVICE_CONTROL_STOP, &after));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
  // A stopped service starts again in a new process.
  ASSERT_EQ(start(), 0u);
  EXPECT_TRUE(waitFor(SERVICE_RUNNING));
}

struct RefusedStart {
  // Becomes part of the test's name, where the framework takes only letters, digits and
  // underscores.
  const char* what;
  DWORD startType;
  const char* image;  // null: the fixture
  const wchar_t* mode;
  DWORD error;
};

class ServiceStartRefused : public ServiceLifeCycle, public ::testing::WithParamInterface<RefusedStart> {};

TEST_P(ServiceStartRefused, GivesItsError) {
  const RefusedStart& c = GetParam();
  ASSERT_NE(create(c.startType, widen(c.image ? c.image : KX_FIXTURE_SERVICE)), nullptr);
  // Lowered after SetUp has put 15000 in place, so the no_dispatcher case, which has to wait out
  // the whole timeout, ends soon.
  setServiceStartTimeoutForTests(500);
  EXPECT_EQ(start(c.mode), c.error);
  EXPECT_EQ(status().dwCurrentState, SERVICE_STOPPED);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceStartRefused,
    ::testing::Values(RefusedStart{"disabled", SERVICE_DISABLED, nullptr, nullptr, ERROR_SERVICE_DISABLED},
                      RefusedStart{"missing_binary", SERVICE_DEMAND_START, "/nonexistent/kx_service", nullptr,
                                   ERROR_PATH_NOT_FOUND},
                      RefusedStart{"no_dispatcher", SERVICE_DEMAND_START, nullptr, L"no-dispatcher",
                                   ERROR_SERVICE_REQUEST_TIMEOUT}),
    [](const auto& info) { return std::string(info.param.what); });

void noEntry(DWORD, LPWSTR*) {}

TEST(ServiceDispatcher, OutsideTheManagerFailsWith1063) {
  wchar_t name[] = L"kx_fixture_service";
  const SERVICE_TABLE_ENTRYW table[] = {{name, noEntry}, {nullptr, nullptr}};
  // The cast gives the list one element type, const char*, which a bare nullptr beside string
  // literals would not. The values cover null, a number and text that is not a number.
  for (const char* fd : {static_cast<const char*>(nullptr), "0", "x"}) {
    ScopedEnv env("KESTRIX_SERVICE_FD", fd);
    EXPECT_FALSE(StartServiceCtrlDispatcherW(table));
    EXPECT_EQ(GetLastError(), ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
  }
}

TEST_F(ServiceLifeCycle, ControlWhileStartingIsRefused) {
  ASSERT_NE(create(), nullptr);
  // A successful start does not mean the service is running: the state is still pending here, and
  // the stop must be sent before slow-start finishes.
  ASSERT_EQ(start(L"slow-start"), 0u);
  SERVICE_STATUS after{};
  EXPECT_FALSE(ControlService(service_, SERVICE_CONTROL_STOP, &after));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
  EXPECT_EQ(after.dwCurrentState, SERVICE_START_PENDING);
  EXPECT_TRUE(waitFor(SERVICE_RUNNING));
  EXPECT_FALSE(ControlService(service_, SERVICE_CONTROL_PAUSE, &after));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SERVICE_CONTROL);
}

TEST_F(ServiceLifeCycle, KilledServiceReadsStoppedWith1067) {
  ASSERT_NE(create(), nullptr);
  ASSERT_EQ(start(), 0u);
  ASSERT_TRUE(waitFor(SERVICE_RUNNING));
  // SIGKILL cannot be caught, so the process has no chance to report its stop; the manager has to
  // notice that it is gone.
  ASSERT_EQ(::kill(static_cast<pid_t>(status().dwProcessId), SIGKILL), 0);
  EXPECT_TRUE(waitFor(SERVICE_STOPPED));
  EXPECT_EQ(status().dwWin32ExitCode, ERROR_PROCESS_ABORTED);
  EXPECT_EQ(start(), 0u);
}

TEST_F(ServiceLifeCycle, TerminationSignalArrivesAsShutdown) {
  ASSERT_NE(create(), nullptr);
  ASSERT_EQ(start(), 0u);
  ASSERT_TRUE(waitFor(SERVICE_RUNNING));
  // Unlike SIGKILL this can be handled, so the service ends in order with exit code 0. The
  // recorded 5 is the value of SERVICE_CONTROL_SHUTDOWN; a stop would be 1.
  ASSERT_EQ(::kill(static_cast<pid_t>(status().dwProcessId), SIGTERM), 0);
  EXPECT_TRUE(waitFor(SERVICE_STOPPED));
  EXPECT_EQ(status().dwWin32ExitCode, 0u);
  EXPECT_EQ(readFileText(hostSystemRoot() + "/fixture-control"), "5");
}

TEST_F(ServiceLifeCycle, RunningServiceIsRemovedWhenItStops) {
  ASSERT_NE(create(), nullptr);
  ASSERT_EQ(start(), 0u);
  ASSERT_TRUE(waitFor(SERVICE_RUNNING));
  // On a running service this succeeds but only marks it; the record and its name stay taken until
  // the stop.
  ASSERT_TRUE(DeleteService(service_));
  EXPECT_FALSE(DeleteService(service_));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
  SC_HANDLE again = CreateServiceW(manager_, serviceName, nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                   SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, L"/bin/true", nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
  SERVICE_STATUS after{};
  ASSERT_TRUE(ControlService(service_, SERVICE_CONTROL_STOP, &after));
  for (int i = 0; i < 1500; ++i) {
    SC_HANDLE still = OpenServiceW(manager_, serviceName, SERVICE_QUERY_STATUS);
    if (still == nullptr) break;
    CloseServiceHandle(still);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(OpenServiceW(manager_, serviceName, SERVICE_QUERY_STATUS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  // The record is gone, so removeService must not see this handle: its status query would fail the
  // test.
  CloseServiceHandle(service_);
  service_ = nullptr;
}

// A stopping service's process and the manager's caller may both try to remove a service
// marked for deletion. One that found the old record removable must not remove the record
// created again under the same name after the other removed the old one.
std::mutex removalMutex;
std::condition_variable removalChanged;
int removalChecks = 0;
bool removalReleased = false;

// The first caller announces itself and waits; later callers pass straight through. Waiting gives
// up the mutex, so they can get in. After 300 ms the first goes on even without a release.
void pauseFirstRemoval() {
  std::unique_lock<std::mutex> lock(removalMutex);
  if (++removalChecks > 1) return;
  removalChanged.notify_all();
  removalChanged.wait_for(lock, std::chrono::milliseconds(300), [] { return removalReleased; });
}

// The first thread's delete is held in the hook while the main thread removes the old record and
// creates a new one under the same name. Once the held delete finishes, the new record must still
// open.
TEST_F(ServiceLifeCycle, RemovalOfAnOldRecordLeavesTheNewOne) {
  ASSERT_NE(create(), nullptr);
  removalChecks = 0;
  removalReleased = false;
  setServiceRemovalCheckedHookForTests(pauseFirstRemoval);
  // The handle is captured by value because create() below replaces service_ while this thread
  // runs.
  std::thread first([service = service_] { EXPECT_TRUE(DeleteService(service)); });
  {
    std::unique_lock<std::mutex> lock(removalMutex);
    removalChanged.wait(lock, [] { return removalChecks > 0; });
  }
  removeServiceIfMarked(serviceName);
  SC_HANDLE old = service_;
  // An ASSERT would return here with the thread still joinable, and destroying it would end the
  // program.
  EXPECT_NE(create(), nullptr);
  {
    std::lock_guard<std::mutex> lock(removalMutex);
    removalReleased = true;
  }
  removalChanged.notify_all();
  first.join();
  setServiceRemovalCheckedHookForTests(nullptr);
  CloseServiceHandle(old);
  SC_HANDLE again = OpenServiceW(manager_, serviceName, SERVICE_QUERY_STATUS);
  EXPECT_NE(again, nullptr);
  CloseServiceHandle(again);
}

TEST_F(ServiceLifeCycle, UnprivilegedCannotCreateButQueries) {
  ASSERT_NE(create(), nullptr);
  setServiceManagerUnprivilegedForTests(true);
  EXPECT_EQ(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  SC_HANDLE connected = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_NE(connected, nullptr);
  // Rights are checked when a handle is opened: the same connection is refused SERVICE_START but
  // granted SERVICE_QUERY_STATUS.
  EXPECT_EQ(OpenServiceW(connected, serviceName, SERVICE_START), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  SC_HANDLE queried = OpenServiceW(connected, serviceName, SERVICE_QUERY_STATUS);
  ASSERT_NE(queried, nullptr);
  SERVICE_STATUS status{};
  EXPECT_TRUE(QueryServiceStatus(queried, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  CloseServiceHandle(queried);
  CloseServiceHandle(connected);
}

// As root: an ordinary account (uid 65534) reads a running service's status.
TEST_F(ServiceLifeCycle, OrdinaryAccountReadsTheStatus) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to take another account";
  TempDir root;
  ::chmod(root.path().c_str(), 0755);
  ScopedEnv sysroot("KESTRIX_SYSROOT", root.path().c_str());
  ASSERT_NE(create(), nullptr);
  ASSERT_EQ(start(), 0u);
  ASSERT_TRUE(waitFor(SERVICE_RUNNING));
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, since a process that has given up root may no longer change it. Exit
    // code 2 tells this failure from 1, a failed query.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    SC_HANDLE connected = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE queried = connected ? OpenServiceW(connected, serviceName, SERVICE_QUERY_STATUS) : nullptr;
    SERVICE_STATUS status{};
    ::_exit(queried && QueryServiceStatus(queried, &status) && status.dwCurrentState == SERVICE_RUNNING ? 0 : 1);
  }
  int result = -1;
  ::waitpid(child, &result, 0);
  EXPECT_TRUE(WIFEXITED(result) && WEXITSTATUS(result) == 0) << result;
  // Not left to TearDown: root and sysroot end with this body, and the service must be removed
  // while they are still in force.
  removeService();
}

}  // namespace
