#pragma once
// A disk store over one fixture drive C, scanned, with its folders by path; a progress
// target and a host that record what a search reports.
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "disk/StoreFixture.h"
#include "graph/Edge.h"
#include "search/SearchHost.h"
#include "search/SearchProgressTarget.h"

class SearchStore {
 public:
  explicit SearchStore(int depth = 10) {
    settings.scan.StartUpScanDepth = depth;
    prepareStore(data, settings, pool);
    data.scans().initialScan(nullptr);
    record = &driveOf(data, L'C');
    record->folderScan.closeEvent();
    byPath = verticesByPath(data, *record);
  }
  // The folder at a path below the root ("" is the root, "a\b").
  qk::Vertex* folder(const std::wstring& path) const { return byPath.at(path); }
  template <class P>
  qk::Placed<P>& value(const std::wstring& path, PropertySchema::PropertyIndexEntry entry) {
    return valueOf<P>(data, folder(path), entry);
  }

  ThreadPool pool{2};  // outlives the store
  Settings settings;
  GlobalData data;
  DriveRecord* record = nullptr;
  std::map<std::wstring, qk::Vertex*> byPath;
};

class RecordingTarget : public SearchProgressTarget {
 public:
  void postProgress(int value) override { add(L"progress " + std::to_wstring(value)); }
  void postText(int line, const std::wstring& text) override { add(L"text" + std::to_wstring(line) + L" " + text); }
  std::vector<std::wstring> events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::size_t count(const std::wstring& prefix) {
    std::size_t n = 0;
    for (const std::wstring& event : events()) n += event.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

 private:
  void add(std::wstring event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::mutex mutex_;
  std::vector<std::wstring> events_;
};

// Records log lines and boxes; answers every question with `answer`. Without a diagram.
class RecordingHost : public SearchHost {
 public:
  void log(const std::wstring& html, bool brown) override { lines.push_back((brown ? L"brown " : L"") + html); }
  bool ask(const std::wstring& caption, const std::wstring& text, bool) override {
    boxes.push_back(L"ask " + caption + L": " + text);
    return answers.empty() ? answer : next();
  }
  void tell(const std::wstring& caption, const std::wstring& text, bool error, bool) override {
    boxes.push_back((error ? L"error " : L"tell ") + caption + L": " + text);
  }
  SearchDiagram* diagram() override { return shown; }

  bool answer = true;
  std::vector<bool> answers;  // answered in order first, then `answer`
  SearchDiagram* shown = nullptr;
  std::vector<std::wstring> lines;
  std::vector<std::wstring> boxes;

 private:
  bool next() {
    const bool first = answers.front();
    answers.erase(answers.begin());
    return first;
  }
};

// A diagram that shows the folders in `shown`: adding a path shows every folder on it.
class FakeDiagram : public SearchDiagram {
 public:
  std::recursive_mutex& mutex() override { return mutex_; }
  qk::Graph* shownGraph() override { return graph; }
  bool shows(qk::Vertex* folder) override { return shown.count(folder) != 0; }
  bool select(qk::Vertex* folder) override { return selected.insert(folder).second; }
  qk::Vertex* addPath(const std::vector<qk::Edge*>& edges) override {
    ++addPathCalls;
    qk::Vertex* first = nullptr;
    for (qk::Edge* edge : edges)
      if (shown.insert(edge->second()).second && first == nullptr) first = edge->second();
    return first;
  }
  void showAdded(const std::vector<qk::Vertex*>& added) override { withViews.insert(added.begin(), added.end()); }
  void arrange() override { ++arranged; }

  qk::Graph* graph = nullptr;
  std::set<qk::Vertex*> shown;
  std::set<qk::Vertex*> selected;
  std::set<qk::Vertex*> withViews;
  int addPathCalls = 0;
  int arranged = 0;

 private:
  std::recursive_mutex mutex_;
};

// A listing that takes 300 ms (a FolderScan read hook).
inline DWORD slowListing(const std::wstring&) {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the listing's own time
  return 0;
}

// Sets the search's cancel flag as soon as the search starts searching.
class CancellingTarget : public RecordingTarget {
 public:
  explicit CancellingTarget(std::atomic<char>& cancel) : cancel_(cancel) {}
  void postText(int line, const std::wstring& text) override {
    if (line == 1 && text == L"Searching") cancel_.exchange(1);
    RecordingTarget::postText(line, text);
  }

 private:
  std::atomic<char>& cancel_;
};
