#pragma once
// SearchHost: what a running search asks of the windows around it: log lines, questions and
// notices for the user, and the diagram steps (selecting and adding the folders found). The
// GUI's host carries each request out on the main thread while the run waits; tests and the
// benchmarks give one that records and answers.
#include <mutex>
#include <string>
#include <vector>

namespace qk {
class Edge;
class Graph;
class Vertex;
}  // namespace qk

// The drive's diagram as the searches use it.
class SearchDiagram {
 public:
  virtual ~SearchDiagram() = default;
  // The diagram's recursive mutex, held while the search reads the graph's structure.
  virtual std::recursive_mutex& mutex() = 0;
  // The subgraph the diagram shows (the search of LookIn 1 walks it).
  virtual qk::Graph* shownGraph() = 0;
  // True when the diagram shows the folder.
  virtual bool shows(qk::Vertex* folder) = 0;
  // Selects a shown folder that is not selected yet; true when the selection changed.
  virtual bool select(qk::Vertex* folder) = 0;
  // Adds the path (edges from the root down) to the diagram; the first folder of it that
  // was not shown, or null when it added nothing.
  virtual qk::Vertex* addPath(const std::vector<qk::Edge*>& edges) = 0;
  // Brings the view in step with the diagram's folders, then gives the added folders their
  // folder views (sized by the largest shown child).
  virtual void showAdded(const std::vector<qk::Vertex*>& added) = 0;
  // Lays the diagram out again (not the first layout).
  virtual void arrange() = 0;
};

class SearchHost {
 public:
  virtual ~SearchHost() = default;
  // A log line of HTML (outside text already escaped); brown for warnings and errors.
  virtual void log(const std::wstring& html, bool brown) = 0;
  // A Yes/No question; true for Yes. overProgress: over the progress dialog when there is
  // one, otherwise over the main window.
  virtual bool ask(const std::wstring& caption, const std::wstring& text, bool overProgress) = 0;
  // An OK box, with the error icon or none.
  virtual void tell(const std::wstring& caption, const std::wstring& text, bool error, bool overProgress) = 0;
  // The drive's diagram; null adds and selects nothing.
  virtual SearchDiagram* diagram() = 0;
};
