#pragma once
// The lists' fixture: drive C: mapped to a temporary folder, its graph built from folders made
// on disk (DiagramTest's store and fake host), a canvas over it, a stand-in disk panel, and
// recording stand-ins for the update scan, the shell operation, the openers, the log and the
// message boxes.
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/PaneLinks.h"
#include <wx/gauge.h>

#include "diagram/DeletionProgressDialog.h"
#include "diagram/DiagramFixture.h"
#include "disk/DiskPanelLink.h"
#include "framework/MessageBox.h"
#include "framework/TextConversion.h"
#include "panes/ContentsPane.h"
#include "panes/OpenWithDialog.h"
#include "panes/ListServices.h"
#include "platform/drives/Paths.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

class IdlePanel : public DiskPanelLink {
 public:
  std::recursive_mutex& diagramMutex() override { return mutex; }
  void postScanStarted() override {}
  void postScanPulse() override {}
  void postScanText(const std::wstring&) override {}
  void postScanFinished() override {}
  std::recursive_mutex mutex;
};

// The diagram as the frame sees it: the test's canvas.
class StandInDiagram : public DiagramLink {
 public:
  explicit StandInDiagram(DiskGraphView*& canvas) : canvas_(canvas) {}
  qk::Graph* diskGraph() override { return canvas_->driveRecord()->graph; }
  DriveRecord* driveRecord() override { return canvas_->driveRecord(); }
  void refresh(bool) override {}
  qk::GraphView& view() override { return *canvas_->renderer(); }
  wxWindow* canvas() override { return canvas_; }
  void hideSelected() override {}
  void removeSelected(bool) override {}
  bool hasHiddenFolders() override { return false; }
  void selectionChanged() override {}
  void unfadePaths(const EntryList& v, const EntryList& e, std::uint64_t vi, std::uint64_t ei) override {
    canvas_->renderer()->unfadePaths(v, e, vi, ei);
  }
  void unfadeSubtrees(const EntryList& v, const EntryList& e, std::uint64_t vi, std::uint64_t ei) override {
    canvas_->renderer()->unfadeSubtrees(v, e, vi, ei);
  }

 private:
  DiskGraphView*& canvas_;
};

struct ShellCall {
  std::wstring path;
  int flags;
  int gaugeRange;  // -1 without a progress dialog
  int gaugeValue;
};

class ListTest : public DiagramTest {
 protected:
  ListTest() : drives_("KESTRIX_DRIVES", ("C=" + tree_.path()).c_str()) {
    resetDriveMapForTests();
    resetListServices();
    ListServices& services = listServices();
    services.host = &host_;
    services.findDriveRecord = [this](qk::Graph* graph) { return graph == record_.graph ? &record_ : nullptr; };
    services.diagramOf = [this](DriveRecord*) { return canvasPointer_; };
    services.startUpdateScan = [this](DriveRecord&) { ++scans_; };
    services.logGray = [this](const wxString& text) { grayLines_.push_back(text.ToStdWstring()); };
    services.fileOperation = [this](SHFILEOPSTRUCTW* operation) { return recordShellCall(operation); };
    services.startExplorer = [this](const std::wstring& folder, std::wstring&) {
      opened_.push_back(L"explorer " + folder);
      return true;
    };
    services.openFile = [this](wxWindow*, const wxString& path) {
      opened_.push_back(L"open " + path.ToStdWstring());
      return 42;
    };
    services.openWith = [this](wxWindow*, const wxString& path) { opened_.push_back(L"with " + path.ToStdWstring()); };
    setMessageBoxHook([this](const wxString& text, const wxString& caption, long style, wxWindow*) {
      boxes_.push_back((caption + "|" + text).ToStdWstring());
      if ((style & wxYES_NO) == 0) return static_cast<int>(wxOK);
      if (answers_.empty()) return static_cast<int>(wxNO);
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    });
    record_.diskPanel.store(&panel_);
    pane_ = new ContentsPane(frame_);
  }
  ~ListTest() override {
    record_.diskPanel.store(nullptr);
    setMessageBoxHook(nullptr);
    resetListServices();
    resetDriveMapForTests();
  }

  // Makes the folder on disk and its vertex; the path is below the drive root ("a\b").
  qk::Vertex* diskFolder(const std::wstring& path, std::uint64_t ownSize = 0) {
    tree_.folder(hostPath(path));
    return folder(path, ownSize);
  }
  // A file of `size` bytes on disk (sparse).
  void diskFile(const std::wstring& path, off_t size = 0) {
    tree_.file(hostPath(path));
    if (::truncate((tree_ / hostPath(path)).c_str(), size) != 0) ADD_FAILURE() << "truncate";
  }
  std::string hostPath(const std::wstring& path) const {
    std::string host = wideToUtf8(path);
    for (char& c : host)
      if (c == '\\') c = '/';
    return host;
  }
  bool onDisk(const std::wstring& path) const { return std::filesystem::exists(tree_ / hostPath(path)); }
  std::wstring drivePath(const std::wstring& path) const { return L"C:\\" + path; }

  // Builds the sizes, the canvas and the frame's view of the diagram.
  DiskGraphView& showDiagram() {
    canvasPointer_ = &canvas(20, 100, 0);
    return *canvasPointer_;
  }
  // Selects the folders in the diagram (none: no selection) and lets the pane follow it.
  void select(const std::vector<qk::Vertex*>& folders) {
    qk::GraphView& view = *canvasPointer_->renderer();
    view.selection().deselectAllEdges();
    view.selection().deselectAllVertices();
    for (qk::Vertex* vertex : folders) view.selection().selectVertex(view.vertexEntry(vertex), true);
    pane_->showSelection(record_.graph, &diagram_, record_.rootVertex);
  }
  // The pane's rows as their first column's text, in order.
  std::vector<std::wstring> rows() const {
    std::vector<std::wstring> names;
    for (long row = 0; row < pane_->GetItemCount(); ++row) names.push_back(pane_->GetItemText(row, 0).ToStdWstring());
    return names;
  }
  void selectRows(const std::vector<long>& rows) {
    for (long row = 0; row < pane_->GetItemCount(); ++row) pane_->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    for (long row : rows) pane_->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  bool upToDate(qk::Vertex* vertex) { return value<filesy::UpToDate>(vertex, PropertySchema::vertexUpToDate).get(); }
  void setUpToDate(qk::Vertex* vertex, bool flag) {
    value<filesy::UpToDate>(vertex, PropertySchema::vertexUpToDate).set(flag);
  }
  std::uint64_t subtreeSize(qk::Vertex* vertex) {
    return value<filesy::SubtreeSize>(vertex, PropertySchema::vertexSubtreeSize).get();
  }
  std::uint64_t ownSize(qk::Vertex* vertex) { return value<filesy::Size>(vertex, PropertySchema::vertexSize).get(); }

  int recordShellCall(SHFILEOPSTRUCTW* operation) {
    ShellCall call{operation->pFrom, operation->fFlags, -1, -1};
    if (auto* dialog = dynamic_cast<DeletionProgressDialog*>(wxWindow::FindWindowByName("DeletionProgressDialog"))) {
      call.gaugeRange = dialog->gauge->GetRange();
      call.gaugeValue = dialog->gauge->GetValue();
    }
    calls_.push_back(call);
    if (shellAnswer_) return shellAnswer_(operation);
    return SHFileOperationW(operation);
  }

  TempTree tree_;
  ScopedEnv drives_;
  IdlePanel panel_;
  DiskGraphView* canvasPointer_ = nullptr;
  StandInDiagram diagram_{canvasPointer_};
  ContentsPane* pane_ = nullptr;
  int scans_ = 0;
  std::vector<std::wstring> grayLines_;
  std::vector<std::wstring> boxes_;
  std::deque<int> answers_;
  std::vector<std::wstring> opened_;
  std::vector<ShellCall> calls_;
  // When set, answers the shell operation instead of the real layer.
  std::function<int(SHFILEOPSTRUCTW*)> shellAnswer_;
};
