#pragma once
// The diagram steps both searches take with the folders they found: select a folder the
// diagram shows; add one it does not show (when adding is allowed and neither the folder
// nor a folder above it is hidden) and select it after the added folders got their views;
// then lay the diagram out again when folders were added. A null diagram does nothing.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qk {
class Graph;
class Vertex;
}  // namespace qk
class SearchDiagram;

class DiagramSelection {
 public:
  DiagramSelection(SearchDiagram* diagram, qk::Vertex* root, qk::Graph* graph, std::uint64_t hiddenIndex,
                   bool mayAdd);

  // Selects the folder when it is shown, else adds and remembers it as above.
  void take(qk::Vertex* folder);
  // After the output: the added folders' views, the remembered folders' selection (one
  // tick per 50 folders, counting on from `handled`), the layout; status gets line 1.
  void finish(const std::function<void(const std::wstring&)>& status, const std::function<void()>& tick,
              std::uint64_t handled);

  bool selectionChanged = false;
  bool added = false;

 private:
  SearchDiagram* diagram_;
  qk::Vertex* root_;
  qk::Graph* graph_;
  std::uint64_t hiddenIndex_;
  bool mayAdd_;
  std::vector<qk::Vertex*> remembered_;
  std::vector<qk::Vertex*> addedFolders_;
  std::set<qk::Vertex*> addedSet_;
};
