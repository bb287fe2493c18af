#include "panes/ListServices.h"

#include "diagram/DiagramHost.h"
#include "disk/DiskPanelLink.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "framework/GuiHelpers.h"
#include "framework/LogPosting.h"
#include "framework/TextConversion.h"
#include "graph/ActualProperties.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "lowlevel/ProcessHandle.h"
#include "panes/OpenWithDialog.h"

namespace {

DriveRecord* lookUpDriveRecord(qk::Graph* graph) {
  DiagramHost* host = listServices().host;
  if (host == nullptr || graph == nullptr || graph->ownProperties() == nullptr) return nullptr;
  GlobalData& store = host->globalData();
  const std::uint64_t index = store.propertyIndex[GlobalData::graphName];
  if (index >= graph->ownProperties()->count()) return nullptr;
  const std::wstring& root = graph->ownProperties()->at<qk::Name>(index).get();
  auto found = store.driveMap.find(wideToUtf8(root));
  return found != store.driveMap.end() ? found->second.get() : nullptr;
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
  services.diagramOf = [](DriveRecord*) -> DiskGraphView* { return nullptr; };
  services.selectInDiskDiagram = [](const std::vector<long>&, qk::Graph*, qk::Vertex*, qk::Vertex*, wxListCtrl*, bool,
                                    std::vector<long>&) {};
  services.selectContainingFolder = [](qk::Graph*, qk::Vertex*, qk::Vertex*) -> qk::Vertex* { return nullptr; };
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
  DiskPanelLink* panel = record != nullptr ? record->diskPanel.load() : nullptr;
  if (panel == nullptr) return std::unique_lock<std::recursive_mutex>();
  return std::unique_lock<std::recursive_mutex>(panel->diagramMutex());
}

ListServices& listServices() {
  static ListServices services = realServices();
  return services;
}

void resetListServices() { listServices() = realServices(); }
