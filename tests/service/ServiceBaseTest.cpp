// The service frame's wrappers: the states and check points they report, the events of failed
// hooks, and a start and a stop that never overlap. Reports go to a recorder, not a manager.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "service/ServiceBase.h"
#include "support/FileText.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

// Runs a ServiceBase through its public wrappers with hooks that succeed, throw a code or throw
// something else, and compares the full sequence of reported statuses and the logged events.
// Statuses pass through record into the shared vector, which the fixture clears before a test and
// taken empties between steps; the mutex is needed because one test starts and stops the service
// from two threads. Events take another road: they are read back from the log file under the
// fixture's temporary system root.
std::mutex reportsMutex;
std::vector<SERVICE_STATUS> reports;

BOOL record(SERVICE_STATUS_HANDLE, SERVICE_STATUS* status) {
  std::lock_guard<std::mutex> lock(reportsMutex);
  // Stores a copy of the status, so a later change to the service's own structure cannot alter a
  // report already recorded.
  reports.push_back(*status);
  return TRUE;
}

enum class Failure { none, code, other };

class TestService : public ServiceBase {
 public:
  TestService() : ServiceBase(L"TestService", SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN, &record) {}
  Failure failure = Failure::none;
  std::function<void()> during;

 protected:
  void onStart(DWORD, LPWSTR*) override { act(); }
  void onStop() override { act(); }
  void onShutdown() override { act(); }

 private:
  void act() {
    if (during) during();
    // The thrown type matters as much as the value: catch clauses do no integer conversion, so
    // only a DWORD reaches a handler for DWORD.
    if (failure == Failure::code) throw DWORD{0xC0000005u};
    if (failure == Failure::other) throw std::runtime_error("broken");
  }
};

class ServiceBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> lock(reportsMutex);
    reports.clear();
  }

  std::vector<SERVICE_STATUS> taken() {
    std::lock_guard<std::mutex> lock(reportsMutex);
    std::vector<SERVICE_STATUS> out;
    out.swap(reports);
    return out;
  }
  // The message of every event, one per line.
  std::string eventMessages() {
    std::string messages;
    std::istringstream in(readFileText(root_.path() + "/eventlog.txt"));
    // Keeps the text after the last tab. Without a tab, rfind gives npos, npos + 1 wraps to 0 and
    // the whole line is kept.
    for (std::string line; std::getline(in, line);) messages += line.substr(line.rfind('\t') + 1) + "\n";
    return messages;
  }

  TempDir root_;
  // Must stay below root_: members are built in declaration order, and this one needs the folder's
  // path.
  ScopedEnv sysroot_{"KESTRIX_SYSROOT", root_.path().c_str()};
};

struct Report {
  DWORD state;
  DWORD accepted;
  DWORD exitCode;
  DWORD specific;
  bool checkPoint;  // a check point from the counter (else 0)
};

struct WrapperCase {
  const char* what;
  // start takes arguments and so does not fit this pointer type, which is why null stands for it.
  void (ServiceBase::*wrapper)();  // null: start
  Failure failure;
  std::vector<Report> reports;
  const char* event;
};

class Wrappers : public ServiceBaseTest, public ::testing::WithParamInterface<WrapperCase> {};

// A first clean start puts the service in the running state, and its two reports are dropped. The
// start cases therefore start the same object a second time.
TEST_P(Wrappers, ReportStatesAndFailures) {
  TestService service;
  service.start(0, nullptr);
  taken();
  const WrapperCase& c = GetParam();
  service.failure = c.failure;
  if (c.wrapper == nullptr) {
    service.start(0, nullptr);
  } else {
    (service.*c.wrapper)();
  }
  const std::vector<SERVICE_STATUS> got = taken();
  // Fatal on a mismatch, because the loop indexes the expected list by the number of reports
  // received.
  ASSERT_EQ(got.size(), c.reports.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].dwServiceType, SERVICE_WIN32_OWN_PROCESS);
    EXPECT_EQ(got[i].dwCurrentState, c.reports[i].state);
    EXPECT_EQ(got[i].dwControlsAccepted, c.reports[i].accepted);
    EXPECT_EQ(got[i].dwWin32ExitCode, c.reports[i].exitCode);
    EXPECT_EQ(got[i].dwServiceSpecificExitCode, c.reports[i].specific);
    EXPECT_EQ(got[i].dwCheckPoint != 0, c.reports[i].checkPoint);
    EXPECT_EQ(got[i].dwWaitHint, 0u);
  }
  EXPECT_EQ(eventMessages(), c.event);
}

constexpr DWORD both = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
using Stop = void (ServiceBase::*)();

// A failed start ends in SERVICE_STOPPED, while a failed stop or shutdown falls back to
// SERVICE_RUNNING. In a start, a thrown DWORD becomes the exit code itself; any other exception
// gives 1066, which refers the reader to the service specific code, here 1.
INSTANTIATE_TEST_SUITE_P(
    ServiceBase, Wrappers,
    ::testing::Values(
        WrapperCase{"start", nullptr, Failure::none,
                    {{SERVICE_START_PENDING, 0, 0, 0, true}, {SERVICE_RUNNING, both, 0, 0, false}}, ""},
        WrapperCase{"start_code", nullptr, Failure::code,
                    {{SERVICE_START_PENDING, 0, 0, 0, true}, {SERVICE_STOPPED, both, 0xC0000005u, 0, false}},
                    "Service Start failed w/err 0xc0000005\n"},
        WrapperCase{"start_other", nullptr, Failure::other,
                    {{SERVICE_START_PENDING, 0, 0, 0, true}, {SERVICE_STOPPED, both, 1066, 1, false}},
                    "Service failed to start.\n"},
        WrapperCase{"stop", Stop{&ServiceBase::stop}, Failure::none,
                    {{SERVICE_STOP_PENDING, both, 0, 0, true}, {SERVICE_STOPPED, both, 0, 0, false}}, ""},
        WrapperCase{"stop_code", Stop{&ServiceBase::stop}, Failure::code,
                    {{SERVICE_STOP_PENDING, both, 0, 0, true}, {SERVICE_RUNNING, both, 0, 0, false}},
                    "Service Stop failed w/err 0xc0000005\n"},
        WrapperCase{"stop_other", Stop{&ServiceBase::stop}, Failure::other,
                    {{SERVICE_STOP_PENDING, both, 0, 0, true}, {SERVICE_RUNNING, both, 0, 0, false}},
                    "Service failed to stop.\n"},
        WrapperCase{"shutdown", Stop{&ServiceBase::shutdown}, Failure::none, {{SERVICE_STOPPED, both, 0, 0, false}},
                    ""},
        WrapperCase{"shutdown_other", Stop{&ServiceBase::shutdown}, Failure::other,
                    {{SERVICE_RUNNING, both, 0, 0, false}}, "Service failed to shut down.\n"},
        WrapperCase{"pause", Stop{&ServiceBase::pause}, Failure::none,
                    {{SERVICE_PAUSE_PENDING, both, 0, 0, true}, {SERVICE_PAUSED, both, 0, 0, true}}, ""}),
    [](const ::testing::TestParamInfo<WrapperCase>& info) { return std::string(info.param.what); });

TEST_F(ServiceBaseTest, CheckPointsCountUpAcrossPendingStates) {
  TestService service;
  service.start(0, nullptr);
  service.stop();
  const std::vector<SERVICE_STATUS> got = taken();
  ASSERT_EQ(got.size(), 4u);
  // Reports 0 and 2 are the two pending ones. The running report between them must not restart the
  // counter.
  EXPECT_GT(got[2].dwCheckPoint, got[0].dwCheckPoint);
}

TEST_F(ServiceBaseTest, StopWaitsForAStartInProgress) {
  TestService service;
  std::atomic<bool> starting{false};
  std::atomic<bool> started{false};
  service.during = [&] {
    // The stop runs this same function through its hook; started is true by then, so it returns at
    // once.
    if (started) return;
    starting = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a slow start: the stop comes while it lasts
    started = true;
  };
  std::thread starter([&] { service.start(0, nullptr); });
  while (!starting) std::this_thread::yield();
  // starting was set inside the hook, so the start is under way here. If the stop did not wait for
  // it, SERVICE_STOP_PENDING would come before SERVICE_RUNNING.
  service.stop();
  starter.join();
  const std::vector<SERVICE_STATUS> got = taken();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[1].dwCurrentState, SERVICE_RUNNING);
  EXPECT_EQ(got[2].dwCurrentState, SERVICE_STOP_PENDING);
  EXPECT_EQ(got[3].dwCurrentState, SERVICE_STOPPED);
}

TEST_F(ServiceBaseTest, ErrorEntriesStayWithinTheirBuffer) {
  TestService service;
  service.writeErrorLogEntry(std::wstring(300, L'f'), 7);
  service.writeErrorLogEntry(L"ReadFile", 0xFFFFFFFFu);
  // The first entry is cut at 259 characters, so 300 letters leave no room for the error text; the
  // short name keeps it whole.
  EXPECT_EQ(eventMessages(), std::string(259, 'f') + "\nReadFile failed w/err 0xffffffff\n");
}

}  // namespace
