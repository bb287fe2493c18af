// The drive page while update scans add and remove shown folders: the tree changes between
// rescans, and during every scan the main thread selects, inverts, fades, rotates, flips,
// lays out, hides, lists, paints and drags, as the page lets people do while a scan runs.
// Its worth is under ThreadSanitizer and AddressSanitizer: a step that walks or keeps the
// renderer's entries without the diagram's mutex is reported there.
#include <chrono>
#include <filesystem>
#include <thread>

#include <wx/menu.h>

#include "PanelFixture.h"
#include "graphview/EdgeView.h"

namespace {

constexpr int rounds = 200;
constexpr int churned = 6;  // folders "churn\0" ... "churn\5", one added or removed each round

// Lets the main thread in at every listing of the scan.
DWORD yieldAtListing(const std::wstring&) {
  std::this_thread::yield();
  return 0;
}

class PanelStress : public PanelTest {
 protected:
  ~PanelStress() override { FolderScan::setReadFaultHookForTests(nullptr); }

  DiskGraphView& canvas() { return *panel_->diagram; }
  std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock<std::recursive_mutex>(canvas().mutex()); }
  // A shown folder other than the root, the n-th in drawing order counted round; null when
  // the root is shown alone. The caller holds the lock.
  qk::Vertex* shownFolder(std::size_t n) {
    const qk::GraphView::EntryList& sequence = canvas().renderer()->drawSequence();
    std::vector<qk::Vertex*> folders;
    for (const qk::ViewEntry* entry : sequence)
      if (entry->vertex() != c_->rootVertex) folders.push_back(entry->vertex());
    return folders.empty() ? nullptr : folders[n % folders.size()];
  }
  // The window point of a diagram point.
  wxPoint windowPoint(qk::Point point) {
    return canvas().CalcScrolledPosition(wxPoint(static_cast<int>(point.x), static_cast<int>(point.y)));
  }
  void mouse(wxEventType type, wxPoint at) {
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.SetEventObject(&canvas());
    canvas().ProcessWindowEvent(event);
  }
  // Presses the left button on a shown folder (a drag of the selection then follows the
  // pointer); false when only the root is shown.
  bool pressOnFolder(std::size_t n) {
    wxPoint at;
    {
      auto held = lock();
      qk::Vertex* folder = shownFolder(n);
      if (folder == nullptr) return false;
      at = windowPoint(canvas().renderer()->vertexPosition(folder));
    }
    mouse(wxEVT_LEFT_DOWN, at);
    return true;
  }
  // Selects a shown folder's edge alone and presses on its parent end, which starts dragging
  // that end; false when no grab point was found.
  bool pressOnEdgeEnd(std::size_t n) {
    wxPoint at;
    {
      auto held = lock();
      qk::Vertex* folder = shownFolder(n);
      DiskGraphView_& view = *canvas().renderer();
      if (folder == nullptr) return false;
      qk::ViewEntry* edge = nullptr;
      for (qk::ViewEntry* entry : view.edgeSequence())
        if (entry->edge()->second() == folder) edge = entry;
      if (edge == nullptr || edge->view == nullptr) return false;
      view.selection().deselectAllVertices();
      view.selection().deselectAllEdges();
      view.selection().setEdgeSelected(*edge, true);
      view.selection().collectSelectedEdges();
      const qk::Point from = view.vertexPosition(edge->edge()->first());
      const qk::Point to = view.vertexPosition(edge->edge()->second());
      bool found = false;
      for (int step = 0; step <= 50 && !found; ++step) {
        const qk::Point point{from.x + (to.x - from.x) * step / 50, from.y + (to.y - from.y) * step / 50};
        found = edge->edgeView()->hitTestFirstEnd(*edge->edge(), view, edge->properties, from, to, point);
        at = windowPoint(point);
      }
      if (!found) return false;
    }
    mouse(wxEVT_LEFT_DOWN, at);
    return true;
  }
  // A point right of and below everything shown, where no folder is.
  wxPoint emptyPoint() {
    auto held = lock();
    const qk::Rectangle box = canvas().renderer()->getBoundingRectangle();
    return windowPoint({box.right + 60, box.bottom + 60});
  }
  // One thing a person does on the page during a scan (the page paints between rounds).
  void act(int n) {
    static const int commands[] = {5037, 6029, 6028, 6022, 6023, 6024, 6025, 5037, 6029, 6019};
    const std::size_t count = sizeof commands / sizeof commands[0];
    const std::size_t pick = static_cast<std::size_t>(n);
    switch (n % 5) {
      case 0:
      case 1: command(commands[pick % count]); break;
      case 2: {  // Hide from the context menu, which a scan leaves enabled
        auto held = lock();
        if (qk::Vertex* folder = shownFolder(pick)) {
          wxCommandEvent event(wxEVT_MENU, DiagramMenus::hideFolder);
          event.SetClientData(folder);
          canvas().ProcessWindowEvent(event);
        }
        break;
      }
      case 3: {  // Select Path or Select Subtree, which fade the rest
        auto held = lock();
        canvas().currentFolder() = shownFolder(pick);
        if (canvas().currentFolder() != nullptr)
          canvas().menus().runMenuCommand(pick % 2 == 0 ? DiagramMenus::selectPath : DiagramMenus::selectSubtree);
        break;
      }
      default: {  // the context menu's lists, the Unhide menu, a paint
        wxPoint at;
        {
          auto held = lock();
          qk::Vertex* folder = shownFolder(pick);
          if (folder != nullptr) at = windowPoint(canvas().renderer()->vertexPosition(folder));
        }
        delete canvas().menus().contextMenuAt(at);
        panel_->updateHiddenMenu();
        break;
      }
    }
  }
  // Adds the churned folder when it is missing, else removes it; true when a folder shown
  // now is removed.
  bool churn(int round) {
    const std::string folder = "churn/" + std::to_string(round % churned);
    const bool present = std::filesystem::exists(drives_.host(folder));
    bool shownBefore = false;
    if (present) {
      std::filesystem::remove_all(drives_.host(folder));
      shownBefore = shown(L"churn\\" + std::to_wstring(round % churned));
    } else {
      drives_.file(folder + "/sub/f", std::string(100 + round, 'x'));
    }
    return shownBefore;
  }
  // Every hidden folder shown again, as the Unhide menu does one by one.
  void unhideAll() {
    auto held = lock();
    for (qk::Vertex* folder : canvas().hiddenFolders()) canvas().folderOps().setHidden(folder, false);
  }
};

TEST_F(PanelStress, CommandsAndDragsWhileScansAddAndRemoveShownFolders) {
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 2; ++j) drives_.file("keep/" + std::to_string(k) + "/" + std::to_string(j) + "/f", "data");
  for (int k = 0; k < churned; k += 2) drives_.file("churn/" + std::to_string(k) + "/sub/f", "data");
  open(3, 8);
  frame_->SetClientSize(240, 180);  // small, so the paints between rounds are quick
  frame_->Show();
  pumpEvents();
  FolderScan::setReadFaultHookForTests(&yieldAtListing);
  int removedWhileShown = 0;
  int actions = 0;
  for (int round = 0; round < rounds; ++round) {
    removedWhileShown += churn(round) ? 1 : 0;
    // Each round one gesture spans the scan: a drag of the selection or of an edge's end.
    const bool edgeDrag = round % 2 == 1;
    const bool pressed = edgeDrag ? pressOnEdgeEnd(static_cast<std::size_t>(round)) : pressOnFolder(static_cast<std::size_t>(round));
    command(8508);  // Rescan Disk
    do {
      act(actions++);
      if (pressed) mouse(wxEVT_MOTION, wxPoint(40 + actions % 200, 40 + actions % 150));
      // The scan waits for the diagram's mutex at every folder: it gets its turns.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    } while (!c_->updateScan.isIdle());
    // The scan's completion signal is left to the next Rescan Disk, which waits for it: taken
    // here, that start would wait its whole 100 ms for a signal that never comes.
    for (int i = 0; i < 4; ++i) pumpEvents();
    if (pressed) mouse(wxEVT_LEFT_UP, edgeDrag ? emptyPoint() : wxPoint(60, 60));
    unhideAll();
  }
  finishScan();
  FolderScan::setReadFaultHookForTests(nullptr);
  EXPECT_GT(removedWhileShown, rounds / 8);
  // The graph ends as the tree is: every churned folder there exactly when it is on disk.
  command(6056);  // Refresh: the last hidden folders shown again
  for (int k = 0; k < churned; ++k) {
    const std::wstring path = L"churn\\" + std::to_wstring(k);
    EXPECT_EQ(inGraph(path), std::filesystem::exists(drives_.host("churn/" + std::to_string(k)))) << k;
  }
}

}  // namespace
