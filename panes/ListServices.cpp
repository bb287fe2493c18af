/*
 * Builds the process-wide set of functions through which the lists reach the drive store, the
 * diagrams and the shell. The entries that need the application ask listServices() for its host on
 * each call, so a host installed later takes effect without rebuilding the set. diagramLock stands
 * apart from the set: it goes straight from a drive record to its panel's mutex.
 */
#include "panes/ListServices.h"

#include "diagram/DiagramHost.h"
#include "diagram/DiskPanel.h"
#include "diagram/ListedSelection.h"
#include "disk/DiskPanelLink.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "framework/GuiHelpers.h"
#include "framework/LogPosting.h"
#include "framework/TextConversion.h"
#include "lowlevel/ProcessHandle.h"
#include "panes/ContentListCtrl.h"
#include "panes/OpenWithDialog.h"

namespace {

DriveRecord* lookUpDriveRecord(qk::Graph* graph) {
  DiagramHost* host = listServices().host;
  return host != nullptr ? findDriveRecord(host->globalData(), graph) : nullptr;
}

void selectRowsInDiagram(const std::vector<long>& rows, qk::Graph* graph, qk::Vertex* root, qk::Vertex* anchor,
                         wxListCtrl* list, bool byPath, std::vector<long>& removed) {
  DiagramHost* host = listServices().host;
  if (host == nullptr || list == nullptr) return;
  // Another kind of list leaves rowData an empty function, which is passed on as it is.
  auto* rowList = dynamic_cast<ContentListCtrl*>(list);
  ListRowData rowData;
  if (rowList != nullptr) rowData = [rowList](long row) { return rowList->rowData(row); };
  selectInDiskDiagram(host->globalData(), rows, graph, root, anchor, *list, byPath, removed, rowData);
}

qk::Vertex* selectParentInDiagram(qk::Graph* graph, qk::Vertex* root, qk::Vertex* folder) {
  DiagramHost* host = listServices().host;
  if (host == nullptr) return nullptr;
  // Just std::runtime_error means "not shown"; other exceptions go on to the caller.
  try {
    return selectContainingFolder(host->globalData(), graph, root, folder);
  } catch (const std::runtime_error&) {
    return nullptr;  // the diagram does not show the containing folder
  }
}

bool runExplorer(const std::wstring& folder, std::wstring& error) {
  try {
    pfz::low::processhandle process;
    process.create(L"explorer " + folder);
    return true;
  } catch (const std::exception& failure) {
    error = utf8ToWide(failure.what());
    return false;
  }
}

ListServices realServices() {
  ListServices services;
  services.findDriveRecord = lookUpDriveRecord;
  services.diagramOf = [](DriveRecord* record) -> DiskGraphView* {
    // The record holds the panel by its link type, so the cast yields null for a panel of another
    // class.
    auto* panel = record != nullptr ? dynamic_cast<DiskPanel*>(record->diskPanel.load()) : nullptr;
    return panel != nullptr ? panel->diagram : nullptr;
  };
  services.selectInDiskDiagram = selectRowsInDiagram;
  services.selectContainingFolder = selectParentInDiagram;
  services.startUpdateScan = [](DriveRecord& record) { record.startUpdateScan(); };
  services.fileOperation = SHFileOperationW;
  services.startExplorer = runExplorer;
  services.openFile = [](wxWindow* owner, const wxString& path) { return shellOpen(owner, path); };
  services.logGray = logGrayLine;
  services.openWith = showOpenWithDialog;
  return services;
}

}  // namespace

std::unique_lock<std::recursive_mutex> diagramLock(DriveRecord* record) {
  // The atomic pointer is loaded once, so the null test and the use see the same panel. The mutex
  // is recursive: a thread that already holds it can call this again.
  DiskPanelLink* panel = record != nullptr ? record->diskPanel.load() : nullptr;
  if (panel == nullptr) return std::unique_lock<std::recursive_mutex>();
  return std::unique_lock<std::recursive_mutex>(panel->diagramMutex());
}

ListServices& listServices() {
  static ListServices services = realServices();
  return services;
}

// Assigns into the existing object, so references taken from listServices() earlier stay valid;
// host becomes null through its default value.
void resetListServices() { listServices() = realServices(); }
