// The duplicate search benchmark: prints each phase's time and the figures to compare with
// bench/scan (the scan of the same tree) and md5sum (the checksums of the same files).
//
// dupsearch_bench --make-tree DIR FOLDERS FILES   a deterministic tree with real contents:
//                                                 folders d<n> (eight children each), files
//                                                 f<n>.dat of 0 to 16 KiB; every tenth file
//                                                 repeats the name and size of an earlier one
//                                                 in another folder, every twentieth also its
//                                                 contents
// dupsearch_bench --tree DIR [--find P] [--checksums]
//                                                 DIR as drive C, scanned whole, then the
//                                                 search's phases (questions answered Yes):
//                                                   scan / traversal / grouping / checksums
//                                                 and "groups: G, files: F", then the whole
//                                                 run and its time over the scan's
// dupsearch_bench --make-dup-tree DIR [FILES]     the tree of the comparison with jdupes: FILES
//                                                 (20000) files of 1 KiB to 10 MiB, 30 % of them
//                                                 copies (same name, size, contents) in other
//                                                 folders; shape in DupTree.h (2.2 GB)
// dupsearch_bench --compare DIR [ROUNDS]          DIR scanned as drive C, then ROUNDS (3) rounds
//                                                 of the whole search with checksums beside
//                                                 jdupes -r, fdupes -r and rdfind (those
//                                                 installed), after an untimed round that warms
//                                                 the page cache for all (nothing is dropped);
//                                                 checks the groups equal jdupes'; medians
// dupsearch_bench --grouping N                    grouping of N files kept in memory (1000
//                                                 folders, every tenth name and size repeated)
// dupsearch_bench --md5 FILE                      md5OfFile over FILE, MB/s
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "disk/GlobalData.h"
#include "disk/KestrixFormalProperties.h"
#include "disk/Settings.h"
#include "framework/ThreadPool.h"
#include "platform/base/Processors.h"
#include "graph/DepthFirstVertexSearchVisitor.h"
#include "graph/Graph.h"
#include "platform/drives/Paths.h"
#include "search/DupFilePredicates.h"
#include "search/FileChecksum.h"
#include "search/SearchHost.h"

#include "DupTree.h"
#include "PeerRun.h"
#include "bench/support/ChildRun.h"
#include "bench/support/ProcessFigures.h"
#include "bench/support/ToolRounds.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Peak resident bytes of the process (VmHWM).
std::uint64_t peakResidentBytes() { return statusBytes(getpid(), "VmHWM:"); }

int makeTree(const std::string& root, std::uint64_t folders, std::uint64_t files) {
  std::vector<std::string> paths{root};
  std::filesystem::create_directories(root);
  for (std::uint64_t n = 0; n < folders; ++n) {
    paths.push_back(paths[n / 8] + "/d" + std::to_string(n));
    std::filesystem::create_directory(paths.back());
  }
  std::mt19937_64 random(20261214);
  struct Made {
    std::string name;
    std::string content;
  };
  std::vector<Made> repeatable;
  std::uint64_t bytes = 0;
  for (std::uint64_t n = 0; n < files; ++n) {
    const std::string& folder = paths[random() % paths.size()];
    Made made{"f" + std::to_string(n) + ".dat", std::string(random() % 16385, '\0')};
    for (std::size_t i = 0; i < made.content.size(); i += 8) {
      const std::uint64_t word = random();
      std::memcpy(&made.content[i], &word, std::min<std::size_t>(8, made.content.size() - i));
    }
    if (n % 10 == 9 && !repeatable.empty()) {
      const Made& earlier = repeatable[random() % repeatable.size()];
      made.name = earlier.name;
      if (n % 20 == 19) {
        made.content = earlier.content;
      } else {
        made.content.assign(earlier.content.size(), 'x');
      }
    } else if (repeatable.size() < 4096) {
      repeatable.push_back(made);
    }
    const std::string path = folder + "/" + made.name;
    if (std::filesystem::exists(path)) continue;
    std::ofstream(path, std::ios::binary) << made.content;
    bytes += made.content.size();
  }
  std::printf("make-tree: %llu folders, %llu files, %llu bytes\n", static_cast<unsigned long long>(folders),
              static_cast<unsigned long long>(files), static_cast<unsigned long long>(bytes));
  return 0;
}

class YesHost : public SearchHost {
 public:
  void log(const std::wstring&, bool) override {}
  bool ask(const std::wstring&, const std::wstring&, bool) override { return true; }
  void tell(const std::wstring&, const std::wstring&, bool, bool) override {}
  SearchDiagram* diagram() override { return nullptr; }
};

// DIR as drive C, scanned whole by the start-up scan, with a pool of the processor count.
struct ScannedDrive {
  explicit ScannedDrive(const std::string& dir) {
    setenv("KESTRIX_DRIVES", ("C=" + dir).c_str(), 1);
    resetDriveMapForTests();
    settings.scan.StartUpScanDepth = 100000;
    data = std::make_unique<GlobalData>();
    data->settings = &settings;
    data->loadIgnoreList();
    data->createFormalSets();
    data->registerProperties();
    data->discoverDrives(nullptr);
    data->scans().threadPool = &pool;
    const auto start = Clock::now();
    data->scans().initialScan(nullptr);
    record = data->drives().driveRecords().front();
    scanSeconds = secondsSince(start);
    std::printf("scan: %llu folders, %.3f s\n", static_cast<unsigned long long>(record->graph->order()),
                scanSeconds);
  }

  ThreadPool pool{static_cast<int>(usableProcessors())};
  Settings settings;
  std::unique_ptr<GlobalData> data;
  DriveRecord* record = nullptr;
  double scanSeconds = 0;
};

int searchTree(const std::string& dir, const std::wstring& findWhat, bool checksums) {
  ScannedDrive drive(dir);
  auto& data = drive.data;
  DriveRecord& record = *drive.record;
  const double scanSeconds = drive.scanSeconds;
  const std::uint64_t baseline = peakResidentBytes();

  DupFileSearch search;
  search.driveRecord = &record;
  search.findWhat = findWhat;
  SearchCriteria criteria;
  criteria.findWhat = findWhat;
  const SearchIndexes indexes = SearchIndexes::of(*data);
  auto predicate = makeDupFilePredicate(false, criteria, indexes.fullPath, &search, record.graph, record.rootVertex);
  auto start = Clock::now();
  qk::DirectedDepthFirstVertexSearchVisitor visitor(record.graph, record.rootVertex, indexes.visited,
                                                     predicate.get(), 0);
  visitor.first();
  std::uint64_t candidates = 0;
  for (const auto& folder : search.keptScans) candidates += folder->files.size();
  std::printf("traversal: %llu folders with candidates, %llu candidate files, %.3f s\n",
              static_cast<unsigned long long>(visitor.count()), static_cast<unsigned long long>(candidates),
              secondsSince(start));
  start = Clock::now();
  search.groupBySizeAndName(search.sizeTable);
  std::printf("grouping: %.3f s\n", secondsSince(start));
  std::uint64_t checked = 0;
  for (const auto& [size, name] : DupFileSearch::candidateNames(search.sizeTable))
    checked += size * name->second->size();
  start = Clock::now();
  search.groupByChecksum(search.sizeTable, checksums, &drive.pool);
  const double checksumSeconds = secondsSince(start);
  std::uint64_t files = 0;
  for (const DupFileGroup& group : search.groups) files += group.entries.size();
  if (checksums)
    std::printf("checksums: %llu bytes, %.3f s, %.1f MB/s\n", static_cast<unsigned long long>(checked),
                checksumSeconds, checked / 1e6 / checksumSeconds);
  std::printf("groups: %zu, files: %llu\n", search.groups.size(), static_cast<unsigned long long>(files));
  const std::uint64_t peak = peakResidentBytes();
  std::printf("memory: %llu bytes peak resident over the scanned store, %.0f bytes per candidate file\n",
              static_cast<unsigned long long>(peak - baseline),
              candidates ? static_cast<double>(peak - baseline) / candidates : 0.0);
  search.keptScans.clear();

  YesHost host;
  search.host = &host;
  search.calculateFileChecksums = checksums;
  search.lookIn = 1;
  start = Clock::now();
  search.execute();
  const double runSeconds = secondsSince(start);
  std::printf("whole run: %.3f s%s, %.2f x the scan\n", runSeconds, search.failed.load() ? " (failed)" : "",
              runSeconds / scanSeconds);
  return 0;
}

// The program's groups as sorted host paths below dir (drive C's root).
std::set<PathGroup> groupsOf(const DupFileSearch& search, const std::string& dir) {
  std::set<PathGroup> groups;
  for (const DupFileGroup& group : search.groups) {
    PathGroup paths;
    for (const DupFileEntry& entry : group.entries) {
      std::string path = dir;
      for (wchar_t c : entry.folderPath->substr(2)) path += c == L'\\' ? '/' : static_cast<char>(c);
      if (path.back() != '/') path += '/';
      for (wchar_t c : entry.file.name) path += static_cast<char>(c);
      paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end());
    groups.insert(paths);
  }
  return groups;
}

// Rounds of the program's search with checksums and of each installed peer over the same
// tree, one after another in every round, after one untimed round that fills the page cache
// for all of them (nothing is dropped from it). Checks that the program and jdupes find the
// same groups; prints every time, the medians and the program's median over jdupes'.
int compare(std::string dir, int rounds) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::printf("load before: %s\n", loadAverage().c_str());
  ScannedDrive drive(dir);
  YesHost host;
  DupFileSearch search;
  search.driveRecord = drive.record;
  search.host = &host;
  search.findWhat = L"*";
  search.lookIn = 1;
  search.calculateFileChecksums = true;
  search.listInOutputWindow = true;
  ToolCommand program{"kestrix search", {}};
  program.run = [&search] {
    const auto start = Clock::now();
    search.execute();
    return search.failed.load() ? -1 : secondsSince(start);
  };
  std::vector<ToolCommand> contenders{program};
  const std::vector<std::vector<std::string>> peers{
      {"jdupes", "-r", dir}, {"fdupes", "-r", dir}, {"rdfind", "-makeresultsfile", "false", dir}};
  for (const auto& argv : peers) {
    if (!onPath(argv[0])) {
      std::printf("%s: not installed, left out (apt-get install %s)\n", argv[0].c_str(), argv[0].c_str());
      continue;
    }
    ToolCommand peer{argv[1] == "-r" ? argv[0] + " -r" : argv[0], argv};
    peer.quietErrors = true;
    if (argv[0] == "jdupes") {
      // The program's search ran just before in the same round: both find the same groups.
      peer.checkFirst = [&search, &dir](const std::string& listing) {
        const std::set<PathGroup> theirs = parseGroups(listing);
        const bool same = theirs == groupsOf(search, dir);
        std::printf("groups: %zu (jdupes: %zu), %s\n", search.groups.size(), theirs.size(),
                    same ? "the same groups as jdupes" : "NOT the same groups as jdupes");
        return same;
      };
    }
    contenders.push_back(peer);
  }
  const std::vector<double> medians = runToolRounds(contenders, rounds, "dupsearch_bench");
  if (medians.empty()) return 1;
  for (std::size_t i = 1; i < contenders.size(); ++i)
    std::printf("kestrix / %s: %.2f\n", contenders[i].argv[0].c_str(), medians[0] / medians[i]);
  std::printf("load after: %s\n", loadAverage().c_str());
  return 0;
}

int grouping(std::uint64_t count) {
  DupFileSearch search;
  std::mt19937_64 random(7);
  std::vector<std::shared_ptr<KeptFolder>> folders;
  for (int i = 0; i < 1000; ++i) {
    folders.push_back(std::make_shared<KeptFolder>());
    folders.back()->path = std::make_shared<const std::wstring>(L"C:\\bench\\d" + std::to_wstring(i));
  }
  for (std::uint64_t n = 0; n < count; ++n) {
    const std::uint64_t id = n % 10 == 9 ? random() % (n + 1) : n;
    folders[n * folders.size() / count]->add(L"f" + std::to_wstring(id) + L".dat", id * 7919 % 65536, FILETIME{0, 0},
                                             0);
  }
  for (auto& folder : folders) search.keepScan(folder);
  folders.clear();
  const std::uint64_t before = peakResidentBytes();
  auto start = Clock::now();
  search.groupBySizeAndName(search.sizeTable);
  const double bySize = secondsSince(start);
  start = Clock::now();
  search.groupByChecksum(search.sizeTable, false);
  std::printf("grouping %llu files: by size and name %.3f s, groups %.3f s; groups: %zu; %.0f bytes per file\n",
              static_cast<unsigned long long>(count), bySize, secondsSince(start), search.groups.size(),
              static_cast<double>(peakResidentBytes() - before) / count);
  return 0;
}

int md5(const std::string& file) {
  const std::filesystem::path path = std::filesystem::absolute(file);
  const std::uint64_t size = std::filesystem::file_size(path);
  const auto start = Clock::now();
  const std::string digest = md5OfFile(std::wstring(path.parent_path().wstring()), path.filename().wstring());
  const double seconds = secondsSince(start);
  std::printf("md5OfFile: %s, %llu bytes, %.3f s, %.1f MB/s\n", digest.c_str(), static_cast<unsigned long long>(size),
              seconds, size / 1e6 / seconds);
  return digest.empty() ? 1 : 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: dupsearch_bench --make-tree DIR FOLDERS FILES\n"
               "       dupsearch_bench --tree DIR [--find P] [--checksums]\n"
               "       dupsearch_bench --make-dup-tree DIR [FILES]\n"
               "       dupsearch_bench --compare DIR [ROUNDS]\n"
               "       dupsearch_bench --grouping N\n"
               "       dupsearch_bench --md5 FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "--make-tree") return makeTree(args[1], std::stoull(args[2]), std::stoull(args[3]));
  if ((args.size() == 2 || args.size() == 3) && args[0] == "--make-dup-tree")
    return makeDupTree(std::filesystem::absolute(args[1]).string(), args.size() == 3 ? std::stoull(args[2]) : 20000)
               ? 0
               : 1;
  if ((args.size() == 2 || args.size() == 3) && args[0] == "--compare")
    return compare(std::filesystem::absolute(args[1]).lexically_normal().string(), args.size() == 3 ? std::stoi(args[2]) : 3);
  if (args.size() == 2 && args[0] == "--grouping") return grouping(std::stoull(args[1]));
  if (args.size() == 2 && args[0] == "--md5") return md5(args[1]);
  if (args.size() < 2 || args[0] != "--tree") return usage();
  std::wstring findWhat = L"*";
  bool checksums = false;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--checksums") {
      checksums = true;
    } else if (args[i] == "--find" && i + 1 < args.size()) {
      findWhat = std::wstring(args[i + 1].begin(), args[i + 1].end());
      ++i;
    } else {
      return usage();
    }
  }
  return searchTree(std::filesystem::absolute(args[1]).string(), findWhat, checksums);
}
