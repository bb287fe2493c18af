/*
 * Holds the steps a search run is built from: keeping the update scan away, walking the graph on a
 * pool thread, and reporting to the host. runTraversal is the centre: it starts the visitor on a
 * worker, then stays in a wait loop on the calling thread, where it passes on cancellation and
 * growing counts. A failure on the worker comes back as text, which failTraversal can turn into an
 * exception.
 */
#include "search/SearchRun.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include <wx/datetime.h>

#include "disk/DiskPaths.h"
#include "disk/DriveGraphUpdateScan.h"
#include "disk/ProductProperties.h"
#include "framework/LogPosting.h"
#include "framework/Stopwatch.h"
#include "framework/TextConversion.h"
#include "framework/ThreadPool.h"
#include "framework/WorkingThread.h"
#include "graph/ActualProperties.h"
#include "graph/Vertex.h"
#include "graph/VertexSearchVisitor.h"
#include "search/SearchHost.h"

namespace {

constexpr DWORD pollSliceMs = 200;
constexpr int slicesPerCountLine = 4;

}  // namespace

UpdateScanHold::UpdateScanHold(DriveGraphUpdateScan& scan) : scan_(scan) {
  // Set before the idle check: in the other order a scan could start between the check and the
  // flag.
  scan_.disabled.exchange(1);
  if (scan_.isIdle()) return;
  scan_.stop.exchange(true);
  while (!scan_.isIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The flag is not counted, so with two holds on one scan the first to end would enable it for
// both.
UpdateScanHold::~UpdateScanHold() { scan_.disabled.exchange(0); }

void DriveGraphSearch_::run() { visitor_->first(); }

std::wstring runTraversal(ThreadPool& pool, qk::VertexSearchVisitor& visitor, const std::atomic<char>& cancel,
                  const std::function<void()>& onCancel, const std::function<void(std::uint64_t)>& onCount) {
  // The worker uses this local object, so the function must not return before wait gives 0, even
  // after a cancel.
  DriveGraphSearch_ traversal(&visitor);
  traversal.closeEvent();
  traversal.prepare();
  pool.acquire(false, pool.growthStep())->run(&traversal, true);
  int slices = 0;
  std::uint64_t reported = 0;
  while (traversal.wait(pollSliceMs) != 0) {
    if (cancel.load() != 0) {
      // Called again after each further slice until the traversal ends, so it must bear
      // repetition. It has to make the visitor stop; the loop itself only waits.
      onCancel();
      continue;
    }
    if (++slices % slicesPerCountLine != 0) continue;
    const std::uint64_t count = visitor.count();
    // Looked at every fourth slice, about 800 ms apart. Counts of 0, 12, 12 and 30 give two calls,
    // with 12 and 30; what is found after the last look is not reported here.
    if (count > reported) {
      reported = count;
      onCount(count);
    }
  }
  return traversal.failed.load() ? traversal.getError() : std::wstring();
}

void failTraversal(const std::wstring& error) { throw std::runtime_error(wideToUtf8(error)); }

void searchLog(SearchHost* host, const std::wstring& html, bool brown) {
  if (host != nullptr) {
    host->log(html, brown);
  } else if (brown) {
    logBrownLine(html);
  } else {
    logLine(html);
  }
}

bool searchAsk(SearchHost* host, const std::wstring& caption, const std::wstring& text, bool overProgress) {
  // With no host to ask, the answer is No.
  return host != nullptr && host->ask(caption, text, overProgress);
}

void searchTell(SearchHost* host, const std::wstring& caption, const std::wstring& text, bool error,
                bool overProgress) {
  if (host != nullptr) host->tell(caption, text, error, overProgress);
}

std::wstring searchStartedLine() {
  return L"Search started at " + wxDateTime::Now().Format("%X").ToStdWstring();
}

std::wstring searchTookLine(const stopwatch& watch) {
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "%.3f", static_cast<double>(watch.seconds()));
  return L"Search took " + std::wstring(seconds, seconds + std::char_traits<char>::length(seconds)) + L" seconds";
}

std::wstring partialResultsQuestion(std::uint64_t count) {
  const std::wstring found = count == 1 ? std::wstring(L"The search has already discovered 1 folder that matches "
                                                       L"the given criteria.\n\n")
                                        : L"The search has already discovered " + std::to_wstring(count) +
                                              L" folders that match the given criteria.\n\n";
  return found + L"Would you like to display partial search results?";
}

std::wstring escapeHtml(const std::wstring& text) { return htmlEscape(wxString(text)).ToStdWstring(); }

bool addablePath(qk::Vertex* folder, qk::Vertex* root, qk::Graph* graph, std::uint64_t hiddenIndex,
                 std::vector<qk::Vertex*>& vertices, std::vector<qk::Edge*>& edges) {
  std::wstring name;
  std::wstring path;
  if (!getFullPath(folder, root, graph, name, path, vertices, edges)) return false;
  // The first vertex is left out, so a hidden root does not bar the folders below it; the last
  // line tests the root when it is the folder asked for. After a false result the vectors may
  // already be filled.
  for (std::size_t i = 1; i < vertices.size(); ++i)
    if (vertices[i]->ownProperties()->at<Hidden>(hiddenIndex).get()) return false;
  return folder != root || !folder->ownProperties()->at<Hidden>(hiddenIndex).get();
}
