// The diagram's events to the main window and the disk notebook's page changes: the contents
// and properties panes and the diagram's fading follow the selection.
#include "app/KestrixMainFrame.h"

#include "app/Kestrix.h"
#include "app/PaneBuilders.h"
#include "app/PaneLinks.h"
#include "disk/DriveRecord.h"
#include "graph/ActualProperties.h"
#include "graphview/GraphView.h"

namespace {

// Writes Unfaded at `index` of every entry; a set without Unfaded (noPropertyIndex) is left.
template <class Map>
void setUnfaded(const Map& entries, std::uint64_t index, bool value) {
  if (index == qk::noPropertyIndex) return;
  for (const auto& member : entries) member.second.properties->template at<qk::Unfaded>(index).value = value;
}

Settings::FadingSettings fadingSettings() {
  Kestrix* app = Kestrix::get();
  return app != nullptr ? app->settings.fading : Settings::FadingSettings();
}

}  // namespace

void KestrixMainFrame::onSelectionChanged(wxCommandEvent& event) {
  DiagramLink* diagram = diskPane != nullptr ? diskPane->diagramOf(event.GetClientData()) : nullptr;
  if (diagram == nullptr) return;
  DriveRecord* record = diagram->driveRecord();
  qk::Vertex* root = record != nullptr ? record->rootVertex : nullptr;
  if (propertiesPane != nullptr) propertiesPane->showSelection(diagram->diskGraph(), diagram, root);
  if (contentsPane != nullptr) contentsPane->showSelection(diagram->diskGraph(), diagram, root);
  onAutoFading(event);
}

void KestrixMainFrame::onAutoFading(wxCommandEvent& event) {
  DiagramLink* diagram = diskPane != nullptr ? diskPane->diagramOf(event.GetClientData()) : nullptr;
  if (diagram == nullptr) return;
  // An update scan's removal erases entries and selection under the same lock.
  auto lock = diagram->lock();
  qk::GraphView& view = diagram->view();
  const std::uint64_t vertexIndex = view.vertexViewFormalProperties().indexOf(qk::prototypeOf<qk::Unfaded>());
  const std::uint64_t edgeIndex = view.edgeViewFormalProperties().indexOf(qk::prototypeOf<qk::Unfaded>());
  const Settings::FadingSettings settings = fadingSettings();
  if (!settings.AutoFadingEnabled) {
    setUnfaded(view.vertexMap(), vertexIndex, true);
    setUnfaded(view.edgeMap(), edgeIndex, true);
    return;
  }
  setUnfaded(view.vertexMap(), vertexIndex, false);
  setUnfaded(view.edgeMap(), edgeIndex, false);
  const DiagramLink::EntryList& vertices = view.selection().selectedVertices();
  const DiagramLink::EntryList& edges = view.selection().selectedEdges();
  // The renderer writes at both indices: without Unfaded in either set there is nothing to unfade.
  if ((vertices.empty() && edges.empty()) || vertexIndex == qk::noPropertyIndex || edgeIndex == qk::noPropertyIndex) {
    return;
  }
  if (settings.AutoFading_ShowPath) diagram->unfadePaths(vertices, edges, vertexIndex, edgeIndex);
  if (settings.AutoFading_ShowSubtree) diagram->unfadeSubtrees(vertices, edges, vertexIndex, edgeIndex);
}

void KestrixMainFrame::diagramClosing(DiagramLink* diagram) {
  if (propertiesPane != nullptr) propertiesPane->diagramClosing(diagram);
  if (contentsPane != nullptr) contentsPane->diagramClosing(diagram);
  if (paneBuilders().diagramClosing) paneBuilders().diagramClosing(diagram);
}

void KestrixMainFrame::onPageChanged(wxAuiNotebookEvent& event) {
  if (diskPane == nullptr || event.GetEventObject() != diskPane->window()) return;
  showPage(diskPane->page(event.GetSelection()));
}
