#pragma once
// The parts the folder search and the duplicate search run alike: holding the drive's update
// scan off, the traversal on a second pool worker with its polling, the log lines and the
// questions through the host, and the test whether a folder may be added to the diagram.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/Assignment.h"

namespace qk {
class Edge;
class Graph;
class Vertex;
class VertexSearchVisitor;
}  // namespace qk
class DriveGraphUpdateScan;
class SearchHost;
class ThreadPool;
class stopwatch;

// Sets the update scan's disabled flag for its lifetime; a scan that was started before
// (after the launcher's idle check) is asked to stop and waited for.
class UpdateScanHold {
 public:
  explicit UpdateScanHold(DriveGraphUpdateScan& scan);
  ~UpdateScanHold();
  UpdateScanHold(const UpdateScanHold&) = delete;
  UpdateScanHold& operator=(const UpdateScanHold&) = delete;

 private:
  DriveGraphUpdateScan& scan_;
};

// The traversal task: runs the visitor's search on a pool worker.
class DriveGraphSearch_ : public Assignment {
 public:
  explicit DriveGraphSearch_(qk::VertexSearchVisitor* visitor) : visitor_(visitor) {}
  void run() override;

 private:
  qk::VertexSearchVisitor* visitor_;
};

// Runs the visitor on a worker of the pool and waits for it in 200 ms slices. After a slice
// that timed out: when cancel is set, onCancel (once is enough, repeats are harmless);
// otherwise at every fourth such slice onCount with the visitor's count when it grew since
// the last call. Returns the traversal's error (a predicate that threw, such as a name the
// expression could not be tested against), empty when it ended normally.
std::wstring runTraversal(ThreadPool& pool, qk::VertexSearchVisitor& visitor, const std::atomic<char>& cancel,
                  const std::function<void()>& onCancel, const std::function<void(std::uint64_t)>& onCount);

// Ends a search's run as failed with the traversal's error text.
[[noreturn]] void failTraversal(const std::wstring& error);

// Through the host, or without one the log's own posters (lines) and nothing (boxes; a
// question then answers No).
void searchLog(SearchHost* host, const std::wstring& html, bool brown = false);
bool searchAsk(SearchHost* host, const std::wstring& caption, const std::wstring& text, bool overProgress);
void searchTell(SearchHost* host, const std::wstring& caption, const std::wstring& text, bool error,
                bool overProgress);

// "Search started at " + the local time ("%X").
std::wstring searchStartedLine();
// "Search took " + seconds with three decimals + " seconds".
std::wstring searchTookLine(const stopwatch& watch);
// The question after a cancelled traversal that had found folders.
std::wstring partialResultsQuestion(std::uint64_t count);
// The text with the HTML special characters escaped.
std::wstring escapeHtml(const std::wstring& text);

// The folder's path from the root (vertices root first, edges top down); false when the
// folder is not below the root or it, or a folder strictly between the root and it, is
// hidden (such folders are never added to the diagram).
bool addablePath(qk::Vertex* folder, qk::Vertex* root, qk::Graph* graph, std::uint64_t hiddenIndex,
                 std::vector<qk::Vertex*>& vertices, std::vector<qk::Edge*>& edges);
