// The properties pane itself and its drive page; the folder page is PropertiesPaneFolder.cpp.
#include "panes/PropertiesPane.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <wx/propgrid/props.h>
#include <wx/wupdlock.h>

#include "app/KestrixMainFrame.h"
#include "diagram/DiskGraphView.h"
#include "disk/DiskPanelLink.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "framework/GuiHelpers.h"
#include "framework/MessageBox.h"
#include "framework/TextConversion.h"
#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "graph/StringProperties.h"
#include "graph/Vertex.h"
#include "graphview/GraphView.h"
#include "platform/drives/Volumes.h"

namespace {
// A network drive (GetDriveTypeW's DRIVE_REMOTE).
constexpr int remoteDrive = 4;
}  // namespace

// The changed event comes from the user's edits. SetPropertyValue does not send it, so filling the
// page never runs the edit handlers.
wxBEGIN_EVENT_TABLE(PropertiesPane, wxPropertyGridManager)
  EVT_CHILD_FOCUS(PropertiesPane::onChildFocus)
  EVT_PG_CHANGED(wxID_ANY, PropertiesPane::onPropertyChanged)
wxEND_EVENT_TABLE()

wxString busTypeName(int busType) {
  static const char* const names[] = {"",    "SCSI", "ATAPI", "ATA",   "IEEE 1394", "SSA", "Fibre Channel", "USB",
                                      "RAID", "iSCSI", "SAS",  "SATA", "SD",        "MMC", "Virtual",
                                      "File-Backed Virtual"};
  // Index 0 holds an empty name, so the valid values are 1 to 15; 11, for example, gives "SATA".
  // The upper bound follows the table's size.
  if (busType < 1 || busType >= static_cast<int>(sizeof names / sizeof names[0])) return wxString();
  return names[busType];
}

// Sets up the colours but adds no page: pageKind_ stays noPage until a build method runs. The
// store and the flag are kept as references.
PropertiesPane::PropertiesPane(wxWindow* parent, GlobalData& store, const std::atomic<bool>& startupLoadDone)
    : wxPropertyGridManager(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxBORDER_NONE | wxPG_TOOLTIPS | wxPG_SPLITTER_AUTO_CENTER, "wxPropertyGridManager"),
      store_(store),
      startupLoadDone_(startupLoadDone) {
  wxWindowUpdateLocker frozen(this);
  SetBackgroundColour(*wxWHITE);
  wxPropertyGrid* grid = GetGrid();
  grid->SetMarginColour(*wxWHITE);
  grid->SetCaptionBackgroundColour(wxColour(242, 242, 242));
  grid->SetCellBackgroundColour(*wxWHITE);
  grid->SetCellTextColour(wxColour(80, 60, 60));
  grid->SetLineColour(wxColour(212, 208, 200));
}

void PropertiesPane::showSelection(qk::Graph* graph, DiagramLink* diagram, qk::Vertex* root) {
  wxWindowUpdateLocker frozen(this);
  // Kept even when the selection leaves the page unchanged, because onDiagramUpdated and
  // refreshValues pass it on later. DisplayDriveProps does not set it.
  root_ = root;
  if (diagram == nullptr) {
    DisplayDriveProps(graph, nullptr);
    return;
  }
  qk::Vertex* selected = nullptr;
  bool drive = false;
  {
    // The selection is copied out under the diagram's mutex. The lock ends with this block, and
    // the display methods take it again for themselves.
    auto lock = lockDiagram(diagram);
    const auto& vertices = diagram->view().selection().selectedVertices();
    const auto& edges = diagram->view().selection().selectedEdges();
    // One folder together with one edge sets neither drive nor selected, so the page stays as it
    // is; so do two edges without a folder.
    drive = vertices.empty() && edges.size() <= 1;
    if (vertices.size() == 1 && edges.empty()) selected = vertices.front()->vertex();
  }
  // The root folder stands for the whole drive, so selecting it alone gives the drive page.
  if (drive || (selected != nullptr && selected == root)) {
    DisplayDriveProps(graph, diagram);
  } else if (selected != nullptr) {
    DisplayFolderProps(selected, graph, diagram, root);
  }
}

void PropertiesPane::refreshDrivePage() {
  if (pageKind_ == drivePage) Refresh();
}

void PropertiesPane::diagramClosing(DiagramLink* diagram) {
  // The pointer is only compared here. Once it is null, onDiagramUpdated ignores that diagram, and
  // edits have no diagram left to lock or refresh.
  if (diagram == diagram_) diagram_ = nullptr;
}

void PropertiesPane::onDiagramUpdated(qk::GraphView* renderer) {
  // The caller passes a view, so the diagram shown is recognised by its view's address; updates of
  // other diagrams are ignored.
  if (diagram_ == nullptr || renderer != &diagram_->view()) return;
  std::size_t selected = 0;
  {
    auto lock = lockDiagram(diagram_);
    selected = diagram_->view().selection().selectedVertices().size();
  }
  // With no or one folder selected, showSelection can choose the page anew. With two or more it
  // would leave the page alone, old values included, so the values are read again instead.
  if (selected < 2) {
    showSelection(graph_, diagram_, root_);
  } else {
    refreshValues();
  }
}

void PropertiesPane::refreshValues() {
  wxWindowUpdateLocker frozen(this);
  // When the folder has left the graph, the second branch runs: DisplayDriveProps drops folder_
  // and replaces the folder page. Before the first page is built, nothing happens.
  if (pageKind_ == folderPage && showsLiveFolder()) {
    DisplayFolderProps(folder_, graph_, diagram_, root_);
  } else if (pageKind_ != noPage) {
    DisplayDriveProps(graph_, diagram_);
  }
}

// Clear removes the pages there are, so the new one has index 0. The rows of the old page are gone
// too, and the caller must set pageKind_ once it has added its own.
wxPropertyGridPage& PropertiesPane::newPage(const wxString& label) {
  Clear();
  wxPropertyGridPage* page = AddPage(label);
  SelectPage(0);
  return *page;
}

void PropertiesPane::appendRow(wxPropertyGridPage& page, wxPGProperty* property, const char* help, bool editable) {
  // The page owns the property from here on. Help text and greying are set through the page, so
  // the row has to be in it first.
  page.Append(property);
  page.SetPropertyHelpString(property, help);
  if (!editable) page.DisableProperty(property);
}

void PropertiesPane::appendTextRows(wxPropertyGridPage& page, const std::vector<TextRow>& rows) {
  // The test uses the row's internal name, not its label. Both page kinds have a row named "Name",
  // and onPropertyChanged tells them apart by pageKind_.
  for (const TextRow& row : rows)
    appendRow(page, new wxStringProperty(row.label, row.name, row.initial), row.help, std::strcmp(row.name, "Name") == 0);
}

void PropertiesPane::buildDrivePage() {
  // A page already built is kept with its values; the fill methods overwrite them row by row.
  if (pageKind_ == drivePage) return;
  wxPropertyGridPage& page = newPage("Drive Properties");
  // The third texts are placeholders. They stay visible while the start-up load runs, since
  // DisplayDriveProps then returns before filling the rows.
  static const std::vector<TextRow> top{
      {"Type", "Object Type", "Local Disk", "Specifies type of the object: disk or folder."},
      {"Path", "Path", "path", "Specifies the path to the root folder."},
      {"Name", "Name", "name", "Specifies the name of the disk (drive volume label)."},
      {"Capacity", "Capacity", "", "Disk capacity. Total disk space available to the user."},
      {"Free Space", "FreeSpace", "", "Free disk space available to the user."},
      {"File System", "FileSystem", "NTFS", "Name of the file system."}};
  static const std::vector<TextRow> device{
      {"Storage Bus Type", "StorageBusType", "", "Storage bus type."},
      {"Vendor ID", "VendorID", "", "Disk drive vendor ID."},
      {"Product ID", "ProductID", "", "Disk drive product ID."},
      {"Product Revision", "ProductRevision", "", "Disk drive product revision."},
      {"Product Serial Number", "ProductSerialNumber", "", "Disk drive product serial number."}};
  appendTextRows(page, top);
  appendRow(page, new wxUIntProperty("Serial Number", "SerialNumber", 0), "Volume serial number.", false);
  page.Append(new wxPropertyCategory("Network Location"));
  appendRow(page, new wxStringProperty("Network Location", "NetworkLocation", ""), "Network location.", false);
  page.Append(new wxPropertyCategory("Device Info"));
  appendTextRows(page, device);
  pageKind_ = drivePage;
}

void PropertiesPane::DisplayDriveProps(qk::Graph* graph, DiagramLink* diagram) {
  // Stored before the early return below, so that a later refreshValues can fill the page for the
  // same graph. Clearing folder_ leaves the folder edits without a target.
  graph_ = graph;
  diagram_ = diagram;
  folder_ = nullptr;
  buildDrivePage();
  if (!startupLoadDone_.load() || graph == nullptr) return;
  try {
    // The lock lives inside the try block, so an exception releases it before the error box opens
    // and waits for the user.
    auto lock = lockDiagram(diagram);
    fillDriveRows(graph);
  } catch (const std::exception& error) {
    showError(error, "DisplayDriveProps");
  }
}

void PropertiesPane::fillDriveRows(qk::Graph* graph) {
  qk::ActualProperties* values = graph->graphProperties();
  // A device without a revision leaves a blank at the end of its description, and saved
  // caches keep it: the row shows the description without outer blanks.
  std::wstring description = value<qk::String>(values, PropertySchema::graphDescription).get();
  // For a text of blanks only, the search returns npos and min cuts that to the size, so
  // everything is erased. "  AB " first becomes "AB "; the next line finds B at 1 and erases from
  // 2, leaving "AB". On an empty text npos + 1 wraps to 0, which is a valid position.
  description.erase(0, std::min(description.size(), description.find_first_not_of(L' ')));
  description.erase(description.find_last_not_of(L' ') + 1);
  setText("Object Type", description.empty() ? wxString("Disk") : wxString("Disk (") + description + ")");
  setText("Name", value<filesy::DiskLabel>(values, PropertySchema::graphDiskLabel).get());
  const std::wstring rootPath = value<qk::Name>(values, PropertySchema::graphName).get();
  setText("Path", rootPath);
  setText("Capacity", formatSize(value<filesy::DiskCapacity>(values, PropertySchema::graphDiskCapacity).get(), 2));
  auto& freeSpace = value<filesy::DiskFreeSpace>(values, PropertySchema::graphDiskFreeSpace);
  // Null for a drive that the graph knows but the store does not hold; the rows then show the
  // values kept in the graph.
  DriveRecord* record = findDriveRecord(rootPath);
  ULARGE_INTEGER available;
  // The system's current figure replaces the stored one in both the record and the graph. If the
  // call fails, the last stored figure is shown. The value is the space available to the user,
  // which a quota can make smaller than the disk's free space.
  if (record != nullptr && GetDiskFreeSpaceExW(rootPath.c_str(), &available, nullptr, nullptr)) {
    record->freeBytes = available.QuadPart;
    freeSpace.set(available.QuadPart);
  }
  setText("FreeSpace", formatSize(freeSpace.get(), 2));
  setText("FileSystem", value<filesy::FileSystemType>(values, PropertySchema::graphFileSystemType).get());
  auto& serial = value<qk::PropertyTemplate::UInt>(values, PropertySchema::graphVolumeSerial);
  // The record's serial wins over the graph's, and the graph is written only when the two differ.
  // fillDeviceRows then gets the updated value.
  if (record != nullptr && serial.get() != record->volumeSerial) serial.set(record->volumeSerial);
  fillDeviceRows(record, serial.get());
}

// A drive known only from the cache shows its stored serial and no device: the rows of the
// drive shown before must not stay.
void PropertiesPane::fillDeviceRows(const DriveRecord* record, std::uint32_t serial) {
  SetPropertyValue("SerialNumber", static_cast<long>(serial));
  const bool remote = record != nullptr && record->driveType == remoteDrive;
  // Without a record both flags are false, which blanks the rows below. A network drive has a bus
  // type and a network location but no vendor, product, revision or serial number.
  const bool local = record != nullptr && !remote;
  setText("StorageBusType", record != nullptr ? busTypeName(record->busType) : wxString());
  setText("NetworkLocation", remote ? wxString(record->uncName) : local ? wxString("Local Disk") : wxString());
  setText("VendorID", local ? record->vendor : std::wstring());
  setText("ProductID", local ? record->product : std::wstring());
  setText("ProductRevision", local ? record->revision : std::wstring());
  setText("ProductSerialNumber", local ? record->serial : std::wstring());
  // Without a record the category stays open or closed as it was.
  if (remote) {
    Collapse("Device Info");
  } else if (local) {
    Expand("Device Info");
  }
}

// Routes an edit by page kind and internal row name. These names must match the ones given in
// buildDrivePage and buildFolderPage, or the edit is silently ignored. Exceptions from the edit
// methods end here in the error box.
void PropertiesPane::onPropertyChanged(wxPropertyGridEvent& event) {
  wxPGProperty* property = event.GetProperty();
  // A row without a value has nothing to apply.
  if (property == nullptr || property->GetValue().IsNull()) return;
  const wxString name = property->GetName();
  const wxVariant value = property->GetValue();
  try {
    if (pageKind_ == drivePage) {
      if (name == "Name") changeVolumeLabel(value.GetString());
    } else if (pageKind_ == folderPage && showsLiveFolder()) {
      if (name == "Name") {
        renameFolder(value.GetString());
      } else if (name == "Attributes") {
        changeAttributes(value.GetLong());
      } else if (name == "Priority") {
        changePriority(value.GetLong());
      } else if (name == "UpToDate") {
        changeUpToDate(value.GetBool());
      }
    }
  } catch (const std::exception& error) {
    showError(error, "onPropertyChanged");
  }
}

// The update scan may have removed the folder since its page was filled.
bool PropertiesPane::showsLiveFolder() {
  // Both pointers are tested before the lock is taken. The folder is only looked up in the graph
  // here, not read, because it may be gone.
  if (folder_ == nullptr || graph_ == nullptr) return false;
  auto lock = lockDiagram(diagram_);
  return graph_->containsVertex(folder_);
}

void PropertiesPane::changeVolumeLabel(const wxString& label) {
  if (graph_ == nullptr) return;
  const std::wstring newLabel = label.ToStdWstring();
  // The root path comes from the page's own row, which fillDriveRows filled from the graph's name.
  const std::wstring rootPath = GetPropertyValueAsString("Path").ToStdWstring();
  {
    auto lock = lockDiagram(diagram_);
    auto& diskLabel = value<filesy::DiskLabel>(graph_->graphProperties(), PropertySchema::graphDiskLabel);
    // Retyping the same label does not touch the disk.
    if (newLabel == diskLabel.get()) return;
    // A null label removes the volume's label. The graph takes the new one only after the system
    // has accepted it, so the two stay equal when the call fails.
    if (SetVolumeLabelW(rootPath.c_str(), newLabel.empty() ? nullptr : newLabel.c_str())) {
      diskLabel.set(newLabel);
      return;
    }
  }
  // Reached only on failure and after the lock is gone, so the box does not hold up other threads
  // that need the diagram. No call that changes the last error may be put before it.
  showLastError("Changing Volume Label");
}

void PropertiesPane::onChildFocus(wxChildFocusEvent& event) {
  // The cast gives null when the parent is not the main frame; the focus change then has no
  // further effect here.
  if (auto* frame = dynamic_cast<KestrixMainFrame*>(GetParent())) frame->setActivePane(this);
  // Lets the toolkit's own focus handling go on.
  event.Skip();
}

DriveRecord* PropertiesPane::findDriveRecord(const std::wstring& rootPath) {
  // The map's keys are root paths in UTF-8. find is used because indexing would add an empty
  // record for an unknown drive.
  const auto found = store_.drives().driveMap.find(wideToUtf8(rootPath));
  return found != store_.drives().driveMap.end() ? found->second.get() : nullptr;
}

std::unique_lock<std::recursive_mutex> PropertiesPane::lockDiagram(DiagramLink* diagram) {
  return diagram != nullptr ? diagram->lock() : std::unique_lock<std::recursive_mutex>();
}

void PropertiesPane::showError(const std::exception& error, const char* function) {
  showMessageBox(wxString::FromUTF8(error.what()), wxString::Format("Error in PropertiesPane::%s function", function),
                 wxOK | wxCENTRE, nullptr);
}

void PropertiesPane::setText(const char* name, const wxString& text) {
  SetPropertyValue(name, text);
}
