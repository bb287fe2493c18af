// The console commands against the fixture service, one step after another, with the exact
// texts they print. The host is one without systemd, so installing touches no boot unit.
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <thread>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/registry/Registry.h"
#include "platform/services/ServiceBoot.h"
#include "platform/services/ServiceManager.h"
#include "service/ServiceCommands.h"

namespace {

// Installs a fixture service, runs the console commands on it through the service manager, and
// compares each command's result and printed text. The first test is one long script over a single
// service: each step relies on the state left by the steps before it, from the first install to a
// query after the removal. The other tests install the same service name again, so a test has to
// leave it removed for the next one.
class NoSystemd : public ::testing::Environment {
 public:
  void SetUp() override { setServiceBootHostForTests(ServiceBootHost{"/nonexistent", "/nonexistent", "/bin/false", ""}); }
};
// The variable exists only so that the call runs during static initialisation, before the tests
// start. GoogleTest owns the environment object and deletes it.
const auto* const noSystemd = ::testing::AddGlobalTestEnvironment(new NoSystemd);

struct Step {
  const char* what;
  std::function<bool(ServiceCommands&)> run;
  std::string printed;
  // What the command must return. True does not mean that something changed: starting a running
  // service or stopping a stopped one also gives true.
  bool reached;
  bool unprivileged = false;
};

// Takes as parameters only what the steps change: the start type is 0x2 after the install and 0x3
// once the service has been disabled and enabled again.
std::string configuration(const char* startType, const char* description) {
  // The first operand must be a std::string, since two character pointers cannot be added.
  // KX_FIXTURE_SERVICE is a string literal that joins its neighbours at compile time.
  return std::string("kx_fixture_service configuration:\n") +
         "Type:             0x10\n"
         "Start Type:       " + startType + "\n"
         "Error Control:    0x1\n"
         "Account:          LocalSystem\n"
         "Binary path:      " KX_FIXTURE_SERVICE "\n"
         "Display Name:      Fixture Service\n"
         "Description:      " + description + "\n";
}

std::wstring securityValue() {
  std::wstring value;
  RegistryKey(RegistryRoot::LocalMachine, L"SYSTEM\\CurrentControlSet\\Services\\kx_fixture_service")
      .QueryValue(L"Security", value);
  return value;
}

// The install's start returns once the service's dispatcher has reported; on a busy machine the
// service may still be starting steps later, when a stop would be refused (1061).
void waitUntilRunning() {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = OpenServiceW(manager, L"kx_fixture_service", SERVICE_QUERY_STATUS);
  SERVICE_STATUS status{};
  // Waits at most 150 times 100 ms, about 15 seconds. A failed query also ends the loop, and the
  // check below then decides on the last status held.
  for (int i = 0; i < 150 && QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_RUNNING; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
}

// The fixture service as the commands install it.
ServiceIdentity fixtureIdentity(const wchar_t* description) {
  const std::string image = KX_FIXTURE_SERVICE;
  return ServiceIdentity{L"kx_fixture_service", L"Fixture Service", description, std::wstring(image.begin(), image.end())};
}

TEST(ServiceCommands, StepsPrintTheirTexts) {
  const ServiceIdentity fixture = fixtureIdentity(L"Fixture description");
  auto query = [](ServiceCommands& c) { return c.queryService(true); };
  // The order is part of the test: disable and enable must come before the second configuration
  // for it to show 0x3, and the final removal needs a running service to print its stopping texts.
  const Step steps[] = {
      {"install", [](ServiceCommands& c) { return c.installService(); }, "kx_fixture_service is installed.\n", true},
      {"install again", [](ServiceCommands& c) { return c.installService(); },
       "CreateService failed (1073) The specified service already exists in this database.\n", false},
      {"configuration", query, configuration("0x2", "Fixture description"), true},
      {"query unprivileged", [](ServiceCommands& c) { return c.queryService(false); }, "", true, true},
      {"install unprivileged", [](ServiceCommands& c) { return c.installService(); },
       "OpenSCManager failed (5). The requested access was denied. Administrator privileges are required.\n", false,
       true},
      {"start while running", [](ServiceCommands& c) { return c.startService(); },
       "Cannot start the service because it is already running\n", true},
      {"disable", [](ServiceCommands& c) { return c.disableService(); }, "Service disabled successfully.\n", true},
      {"enable", [](ServiceCommands& c) { return c.enableService(); }, "Service enabled successfully.\n", true},
      {"describe", [](ServiceCommands& c) { return c.describeService(L"Watches"); },
       "Service description updated successfully.\n", true},
      {"configuration after enable", query, configuration("0x3", "Watches"), true},
      {"grant", [](ServiceCommands& c) { return c.grantGuestAccess(); }, "Service DACL updated successfully\n", true},
      {"grant again", [](ServiceCommands& c) { return c.grantGuestAccess(); }, "Service DACL updated successfully\n",
       true},
      {"stop", [](ServiceCommands& c) { return c.stopService(); }, "Service stopped successfully\n", true},
      {"stop while stopped", [](ServiceCommands& c) { return c.stopService(); }, "Service is already stopped.\n", true},
      {"start", [](ServiceCommands& c) { return c.startService(); },
       "Service start pending...\nService started successfully.\n", true},
      {"remove while running", [](ServiceCommands& c) { return c.uninstallService(); },
       "Stopping kx_fixture_service.\nkx_fixture_service is stopped.\nkx_fixture_service is removed.\n", true},
      {"configuration when not installed", query, "OpenService failed (1060)\n", false},
      {"existence when not installed", [](ServiceCommands& c) { return c.queryService(false); }, "", false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (std::string(step.what) == "stop") waitUntilRunning();
    std::ostringstream out;
    // A new stream and command object for each step, so a text is compared alone and state carries
    // over only through the service itself.
    ServiceCommands commands(out, fixture);
    setServiceManagerUnprivilegedForTests(step.unprivileged);
    EXPECT_EQ(step.run(commands), step.reached);
    // Rights come back before the checks, so the registry read below and the next step do not run
    // without them.
    setServiceManagerUnprivilegedForTests(false);
    EXPECT_EQ(out.str(), step.printed);
    if (std::string(step.what) == "grant again") {
      // Compares the whole value after the second grant, so an entry added twice would show.
      EXPECT_EQ(securityValue(), L"GUEST=0x00020030\n");
    }
  }
}

// A service that does not answer its stop control (its process stopped) is only marked for
// removal: the removal says so and fails, and the service goes once its process has ended.
TEST(ServiceCommands, RemovingAServiceThatDoesNotAnswerSaysItIsOnlyMarked) {
  std::ostringstream out;
  ServiceCommands commands(out, fixtureIdentity(L""));
  ASSERT_TRUE(commands.installService());
  waitUntilRunning();
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  // This handle stays open across the removal: it gives the process id now and lets the loop below
  // query the service later.
  SC_HANDLE service = OpenServiceW(manager, L"kx_fixture_service", SERVICE_QUERY_STATUS);
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  ASSERT_TRUE(QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status,
                                   &needed));
  const pid_t pid = static_cast<pid_t>(status.dwProcessId);
  // An id of 0 would make kill signal the test's own process group, so it is ruled out before any
  // signal is sent.
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  // The halted process cannot answer, so the wait for it is cut to 300 ms; it is set to 30000
  // before the checks.
  setServiceControlTimeoutForTests(300);
  out.str("");
  EXPECT_FALSE(commands.uninstallService());
  setServiceControlTimeoutForTests(30000);
  EXPECT_EQ(out.str(), "kx_fixture_service is marked for removal and is removed when it stops.\n");
  EXPECT_TRUE(commands.queryService(false)) << "still there while its process runs";
  // SIGKILL ends even a halted process, whereas SIGTERM would stay pending until the process
  // continued.
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  SERVICE_STATUS plain{};
  bool removed = false;
  // Tries up to 300 times with 10 ms between, about 3 seconds. The status query comes before the
  // existence check, so a removal it brings about is seen in the same pass.
  for (int i = 0; i < 300 && !removed; ++i) {
    QueryServiceStatus(service, &plain);  // a stopped service marked for removal goes here
    removed = !commands.queryService(false);
    if (!removed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(removed);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
}

TEST(ServiceCommands, DisabledServiceDoesNotStart) {
  std::ostringstream out;
  ServiceCommands commands(out, fixtureIdentity(L""));
  ASSERT_TRUE(commands.installService());
  // Disabling leaves the running process alone, so the service must still be stopped; otherwise
  // the start below would find it already running and return true.
  ASSERT_TRUE(commands.disableService());
  // The install's start returns once the service's dispatcher has reported; it may still be starting.
  bool stopped = false;
  for (int i = 0; i < 50 && !stopped; ++i) {
    stopped = commands.stopService();
    if (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(stopped);
  // Drops the texts of the install, the disabling and the stop attempts, leaving only the refused
  // start to compare.
  out.str("");
  EXPECT_FALSE(commands.startService());
  EXPECT_EQ(out.str(), "StartService failed (1058)\n");
  EXPECT_TRUE(commands.uninstallService());
}

}  // namespace
