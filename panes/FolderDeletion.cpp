#include "panes/FolderDeletion.h"

#include <memory>
#include <mutex>

#include <wx/evtloop.h>
#include <wx/gauge.h>

#include "diagram/DeletionProgressDialog.h"
#include "diagram/DiagramHost.h"
#include "disk/DiskPaths.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "framework/GuiHelpers.h"
#include "framework/MainFrame.h"
#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/Vertex.h"
#include "panes/ListServices.h"
#include "platform/files/Files.h"

namespace {

// The first progress dialog's count: from 31 folders on one is shown.
constexpr std::size_t progressFrom = 31;

class ProgressWindow {
 public:
  ProgressWindow(std::size_t count, wxWindow* parent) {
    if (count < progressFrom) return;
    dialog_ = new DeletionProgressDialog(parent);
    dialog_->Centre();
    dialog_->Show();
    dialog_->gauge->SetRange(static_cast<int>(count));
    dialog_->Update();
    // Paints the dialog without handing the user any other event.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
  }
  ~ProgressWindow() {
    if (dialog_ != nullptr) dialog_->Destroy();
  }
  void step(std::size_t i) {
    if (dialog_ == nullptr) return;
    dialog_->gauge->SetValue(static_cast<int>(i));
    dialog_->Update();
  }

 private:
  DeletionProgressDialog* dialog_ = nullptr;
};

}  // namespace

bool clearUpToDate(GlobalData& store, DriveRecord* record, qk::Vertex* folder) {
  const std::uint64_t index = store.schema().propertyIndex[PropertySchema::vertexUpToDate];
  qk::ActualProperties* values = folder != nullptr ? folder->ownProperties() : nullptr;
  if (values == nullptr || index >= values->count()) return false;
  const bool wasUpToDate = values->at<filesy::UpToDate>(index).value.exchange(false);
  // The store records the folder as stale, so the update scan finds it; also when it was
  // already, so that a scan reading it now leaves it marked.
  if (record != nullptr) store.scans().setFolderUpToDate(*record, folder, false);
  return wasUpToDate;
}

bool itemExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool shellDeleteItem(const std::wstring& path, bool recycle, bool many, bool checkAfterFailure) {
  // The shell's list of one name: the path and a second terminating zero. Any length fits.
  std::wstring names = path;
  names.push_back(L'\0');
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = names.c_str();
  operation.fFlags = static_cast<FILEOP_FLAGS>((many ? FOF_NOCONFIRMATION : 0) | (recycle ? FOF_ALLOWUNDO : 0));
  const int result = listServices().fileOperation(&operation);
  if (result == 0 && !operation.fAnyOperationsAborted) return true;
  return checkAfterFailure && !itemExists(path);
}

std::vector<bool> deleteListedFolders(const std::vector<qk::Vertex*>& folders, qk::Graph* graph, qk::Vertex* root,
                                      bool recycle, wxWindow* questionParent, bool registerParent) {
  std::vector<bool> gone(folders.size(), false);
  ListServices& services = listServices();
  if (folders.empty() || services.host == nullptr) return gone;
  const bool many = folders.size() >= 2;
  if (many && confirmDeleteFolders(folders.size(), recycle, questionParent) != wxYES) return gone;
  GlobalData& store = services.host->globalData();
  DriveRecord* record = services.findDriveRecord(graph);
  ProgressWindow progress(folders.size(), services.host->mainFrame());
  for (std::size_t i = 0; i < folders.size(); ++i) {
    progress.step(i);
    std::wstring name;
    std::wstring path;
    std::vector<qk::Vertex*> vertices;
    std::vector<qk::Edge*> edges;
    {
      auto lock = diagramLock(record);
      // The root is never handed to the shell; nor is a folder that left the graph.
      if (folders[i] == nullptr || folders[i] == root || !getFullPath(folders[i], root, graph, name, path, vertices, edges))
        continue;
    }
    if (!shellDeleteItem(path, recycle, many)) continue;
    gone[i] = true;
    qk::Vertex* parent = vertices.size() >= 2 ? vertices[vertices.size() - 2] : nullptr;
    if (parent == nullptr) continue;
    std::wstring parentPath = path;
    {
      auto lock = diagramLock(record);
      clearUpToDate(store, record, parent);
      getFullPath(parent, root, graph, name, parentPath, vertices, edges);
    }
    store.ownChanges().addIgnoreOnce(registerParent ? parentPath : path, false);
  }
  if (record != nullptr) services.startUpdateScan(*record);
  return gone;
}
