// Times the save and load of a space holding one tree of folders with the disk store's
// kind of vertex values (a million by default), and prints the file size, the throughput
// and the load's peak memory against the memory of the loaded space. The load checks that
// the tree is a forest, as the cache load does. The load runs in a fresh process of this
// program, so its memory figures start from an empty space. Beside each time it prints the
// processor time the process spent (user and system, all threads), the steadier figure on a
// busy machine, and the time the built space takes to be torn down.
//
//   taskset -c 0,1 build/default/bench/space/space_bench [folders]
//   space_bench --save <file> [folders]    only builds and saves (the file stays)
//   space_bench --load <file>              only loads
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/ProcessFigures.h"
#include "tests/graph/FolderSpaceSupport.h"

namespace {

// Processor time of the process so far, user and system.
double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

// The last work's processor time.
double lastProcessorSeconds = 0;

template <class Work>
double seconds(Work work) {
  auto start = std::chrono::steady_clock::now();
  double processorStart = processorSeconds();
  work();
  lastProcessorSeconds = processorSeconds() - processorStart;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Stage reports of the load with the time they arrived, and the processor time by then.
std::chrono::steady_clock::time_point loadStart;
double loadProcessorStart = 0;
std::string stageTimes;
void recordStage(std::uint64_t, std::uint64_t, const std::wstring& stage) {
  double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
  double processor = processorSeconds() - loadProcessorStart;
  if (!stage.empty())
    stageTimes += " " + std::string(stage.begin(), stage.end()) + "@" + std::to_string(at).substr(0, 5) + "(" +
                  std::to_string(processor).substr(0, 5) + ")";
}

int loadPhase(const std::string& path) {
  qk::test::FolderSpace space;
  space.space->setForestsRequired(true);  // as the cache load asks
  qk::spaceProgressCallback = &recordStage;
  qk::spaceProgressMode = 3;
  loadStart = std::chrono::steady_clock::now();
  loadProcessorStart = processorSeconds();
  double before = static_cast<double>(statusBytes(getpid(), "VmRSS:"));
  double loadTime = seconds([&] { space.space->load(path); });
  double after = static_cast<double>(statusBytes(getpid(), "VmRSS:"));
  double peak = static_cast<double>(statusBytes(getpid(), "VmHWM:"));
  double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
  std::printf("load: %.2f s (%.1f MB/s; processor %.2f s), %zu vertices\n", loadTime, megabytes / loadTime,
              lastProcessorSeconds, space.space->vertexFactory().registry().size());
  std::printf("load stages (s, processor in brackets):%s\n", stageTimes.c_str());
  std::printf("load memory: space %.1f MB, peak during the load %.1f MB (%.2f x the space)\n",
              (after - before) / 1e6, (peak - before) / 1e6, (peak - before) / (after - before));
  std::fflush(stdout);
  // The process ends without tearing the space down.
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--load") return loadPhase(argv[2]);
  const bool saveOnly = argc > 2 && std::string(argv[1]) == "--save";
  const int countArgument = saveOnly ? 3 : 1;
  const long count = argc > countArgument ? std::atol(argv[countArgument]) : 1000000;
  std::string path = saveOnly ? std::string(argv[2])
                              : (std::filesystem::temp_directory_path() /
                                 ("space_bench_" + std::to_string(getpid()) + ".qk")).string();
  {
    qk::test::FolderSpace space;
    double buildTime = seconds([&] { space.folderTree(static_cast<std::uint64_t>(count)); });
    double compactTime = seconds([&] { space.space->compact(); });
    double saveTime = seconds([&] { space.space->save(path); });
    double saveProcessor = lastProcessorSeconds;
    double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::printf("folders: %ld (built in %.2f s, compacted in %.2f s)\n", count, buildTime, compactTime);
    std::printf("save: %.2f s (processor %.2f s), file %.1f MB (%.1f MB/s)\n", saveTime, saveProcessor, megabytes,
                megabytes / saveTime);
    double teardownTime = seconds([&] { space.space.reset(); });
    std::printf("teardown: %.2f s (processor %.2f s)\n", teardownTime, lastProcessorSeconds);
  }
  if (saveOnly) return 0;
  std::fflush(stdout);
  int status = std::system((std::string(argv[0]) + " --load " + path).c_str());
  std::filesystem::remove(path);
  return status == 0 ? 0 : 1;
}
