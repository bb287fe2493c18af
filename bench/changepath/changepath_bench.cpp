// The road of a change: the service installed in a temporary system root watches a fixture
// drive of 100 folders, the GUI side (the disk store and its change listener, with a stand-in
// panel) listens; a file is created in each folder, one every 100 ms, and each one's time from
// creation to its folder marked not up to date is taken. Then the service's resident memory and
// processor time over an idle period. Run as root (or as the owner of the temporary folders).
// Prints, for each polling period P:
//   P <p> s: 100 changes, median T ms, 90th percentile T ms, slowest T ms
// and:
//   service idle <s> s: resident N KiB, processor T % of one core
//
// changepath_bench [--periods 0,2] [--idle SECONDS]   (defaults: 0,2 and 60)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchPanel.h"
#include "bench/support/ProcessFigures.h"
#include "disk/GlobalData.h"
#include "disk/KestrixFormalProperties.h"
#include "disk/Settings.h"
#include "framework/ThreadPool.h"
#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "graph/StringProperties.h"
#include "platform/drives/Paths.h"
#include "service/ServiceSettings.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int folderCount = 100;

// Runs the service program with the arguments; its exit status.
int runService(const std::vector<std::string>& arguments) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    std::vector<char*> argv{const_cast<char*>(KESTRIX_SERVICE_PATH)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(KESTRIX_SERVICE_PATH, argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string statusValue(const fs::path& file, const std::string& name) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
  return "";
}

// A temporary root with the system root "sys" and the drive "C" of folderCount folders; the
// process's environment points at them while it exists.
class BenchRoot {
 public:
  BenchRoot() {
    std::string pattern = (fs::temp_directory_path() / "kestrix-changepath-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    for (int i = 0; i < folderCount; ++i) fs::create_directories(drive() / ("f" + std::to_string(i)));
    fs::create_directories(root_ / "sys");
    ::setenv("KESTRIX_SYSROOT", (root_ / "sys").c_str(), 1);
    ::setenv("KESTRIX_DRIVES", ("C=" + drive().string()).c_str(), 1);
    ::setenv("KESTRIX_SYSTEMD_FOLDER", "/nonexistent", 1);
    resetDriveMapForTests();
  }
  ~BenchRoot() {
    runService({"-u"});
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path drive() const { return root_ / "C"; }
  fs::path status() const { return root_ / "sys/services/QkQelService.status"; }
  bool waitRunning() const {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (statusValue(status(), "state") != "RUNNING")
      if (Clock::now() > end) return false;
    return true;
  }

 private:
  fs::path root_;
};

// The GUI side: the store over drive C, scanned whole, with its listener running.
class GuiSide {
 public:
  GuiSide() {
    settings_.scan.StartUpScanDepth = 10;
    settings_.scan.IgnoreList = L"";
    data_.settings = &settings_;
    data_.loadIgnoreList();
    for (KestrixFormalProperties** set :
         {&data_.schema().vertexProperties, &data_.schema().edgeProperties, &data_.schema().graphProperties,
          &data_.schema().graphVertexProperties, &data_.schema().graphEdgeProperties,
          &data_.schema().vertexViewProperties, &data_.schema().edgeViewProperties})
      *set = new KestrixFormalProperties;
    data_.registerProperties();
    data_.discoverDrives(nullptr);
    data_.scans().threadPool = &pool_;
    data_.scans().initialScan(nullptr);
    record_ = data_.drives().driveRecords().front();
    record_->diskPanel = &panel_;
    record_->graph->updateIncidenceLists(true);
    for (qk::Edge* edge : record_->graph->incidentEdges(record_->rootVertex)) {
      if (edge->first() != record_->rootVertex) continue;
      const std::wstring name =
          edge->second()->ownProperties()->at<qk::Name>(data_.schema().propertyIndex[PropertySchema::vertexName]).get();
      folders_[name] = edge->second();
    }
    data_.listener().startChangeListener();
  }
  ~GuiSide() {
    data_.listener().stopChangeListener();
    record_->diskPanel = nullptr;
    record_->updateScan.closeEvent();
    record_->folderScan.closeEvent();
  }
  bool marked(int folder) {
    std::lock_guard<std::recursive_mutex> lock(panel_.diagramMutex());
    qk::Vertex* vertex = folders_.at(L"f" + std::to_wstring(folder));
    return !vertex->ownProperties()
                ->at<filesy::UpToDate>(data_.schema().propertyIndex[PropertySchema::vertexUpToDate])
                .get();
  }

 private:
  ThreadPool pool_{4};
  Settings settings_;
  GlobalData data_;
  BenchPanel panel_;
  DriveRecord* record_ = nullptr;
  std::map<std::wstring, qk::Vertex*> folders_;
};

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One file in each folder, 100 ms apart; each one's time until its folder is marked.
std::vector<double> latencies(const BenchRoot& root, GuiSide& gui) {
  std::vector<Clock::time_point> created(folderCount);
  std::vector<double> taken(folderCount, -1);
  int next = 0;
  int done = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (done < folderCount && Clock::now() < deadline) {
    if (next < folderCount && (next == 0 || Clock::now() - created[next - 1] >= std::chrono::milliseconds(100))) {
      created[next] = Clock::now();
      std::ofstream(root.drive() / ("f" + std::to_string(next)) / "new.txt") << "new";
      ++next;
    }
    for (int i = 0; i < next; ++i) {
      if (taken[i] < 0 && gui.marked(i)) {
        taken[i] = milliseconds(Clock::now() - created[i]);
        ++done;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return taken;
}

void measurePeriod(int period) {
  const BenchRoot root;
  if (std::unique_ptr<RegKey> key = openServiceKey()) key->SetValue("PollingFrequency", static_cast<long>(period));
  if (runService({"-i"}) != 0 || !root.waitRunning()) {
    std::printf("P %d s: the service did not start\n", period);
    return;
  }
  GuiSide gui;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the listener's first poll
  std::vector<double> taken = latencies(root, gui);
  const auto missing = std::count(taken.begin(), taken.end(), -1.0);
  taken.erase(std::remove(taken.begin(), taken.end(), -1.0), taken.end());
  std::sort(taken.begin(), taken.end());
  if (taken.empty()) {
    std::printf("P %d s: no change arrived\n", period);
    return;
  }
  std::printf("P %d s: %zu changes, median %.0f ms, 90th percentile %.0f ms, slowest %.0f ms%s\n", period,
              taken.size(), taken[taken.size() / 2], taken[taken.size() * 9 / 10], taken.back(),
              missing != 0 ? (", " + std::to_string(missing) + " not arrived").c_str() : "");
}

// Resident memory (KiB) and processor ticks of a process.
bool processUse(pid_t pid, long& residentKiB, unsigned long long& ticks) {
  residentKiB = static_cast<long>(statusBytes(pid, "VmRSS:") / 1024);
  return processorTicks("/proc/" + std::to_string(pid) + "/stat", ticks);
}

void measureIdle(int seconds) {
  const BenchRoot root;
  if (runService({"-i"}) != 0 || !root.waitRunning()) {
    std::printf("service idle: the service did not start\n");
    return;
  }
  const pid_t pid = static_cast<pid_t>(std::stol(statusValue(root.status(), "pid")));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  long resident = 0;
  unsigned long long before = 0, after = 0;
  processUse(pid, resident, before);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  if (!processUse(pid, resident, after)) return;
  const double share = 100.0 * static_cast<double>(after - before) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
  std::printf("service idle %d s: resident %ld KiB, processor %.2f %% of one core\n", seconds, resident, share);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> periods{0, 2};
  int idle = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--idle") == 0) idle = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--periods") == 0) {
      periods.clear();
      std::istringstream list(argv[i + 1]);
      for (std::string item; std::getline(list, item, ',');) periods.push_back(std::atoi(item.c_str()));
    }
  }
  for (const int period : periods) measurePeriod(period);
  if (idle > 0) measureIdle(idle);
  return 0;
}
