// The folder page of the properties pane and its four edits.
#include <memory>
#include <stdexcept>

#include <wx/datectrl.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/props.h>

#include "disk/DiskPaths.h"
#include "disk/DriveRecord.h"
#include "disk/ProductProperties.h"
#include "framework/GuiHelpers.h"
#include "framework/MessageBox.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "graph/StringProperties.h"
#include "graph/Vertex.h"
#include "panes/PropertiesPane.h"
#include "platform/base/LastError.h"
#include "platform/base/WinError.h"
#include "platform/files/Files.h"
#include "platform/files/FindData.h"

namespace {

const char attributesHelp[] =
    "File attributes. ReadOnly, Hidden, System, Archived and Normal can be modified. Other attributes (Temporary, "
    "SparseFile, Compressed, Encrypted and Virtual) are for information only and changing them will have no "
    "effect.";

// Labels and bits are paired by position, and the null ends the labels, so an entry must be added
// to both arrays at the same place. The value 0x22, for example, ticks Hidden (0x2) and Archived
// (0x20).
wxPGProperty* newAttributesProperty() {
  static const wxChar* const labels[] = {wxT("ReadOnly"),  wxT("Hidden"),     wxT("System"),
                                         wxT("Archived"),  wxT("Normal"),     wxT("Temporary"),
                                         wxT("SparseFile"), wxT("Compressed"), wxT("Encrypted"),
                                         wxT("Virtual"),   nullptr};
  static const long values[] = {0x1, 0x2, 0x4, 0x20, 0x80, 0x100, 0x200, 0x800, 0x4000, 0x10000};
  return new wxFlagsProperty("Attributes", "Attributes", labels, values, 0);
}

wxPGProperty* newDateProperty(const char* label, const char* name) {
  auto* property = new wxDateProperty(label, name);
  // The locale's full date and time, so the row shows the time of day as well.
  property->SetAttribute(wxPG_DATE_FORMAT, "%c");
  property->SetAttribute(wxPG_DATE_PICKER_STYLE, static_cast<long>(wxDP_SHOWCENTURY));
  return property;
}

// The values are the stored priorities themselves: choosing Low hands -1 to changePriority without
// any translation.
wxPGProperty* newPriorityProperty() {
  static const wxChar* const labels[] = {wxT("High"), wxT("Normal"), wxT("Low"), nullptr};
  static const long values[] = {1, 0, -1};
  return new wxEnumProperty("Priority", "Priority", labels, values, 0);
}

wxDateTime localTime(const FILETIME& fileTime) {
  wxDateTime time;
  fileTimeToDateTime(fileTime, time);
  return time;
}

// The path's short form as the system gives it, or empty when the call fails.
wxString shortPathOf(const std::wstring& path) {
  // The first call returns the size with the terminating null, the second the length without it:
  // "C:\AB" needs 6 and then gives 5. A second result of needed or more means the path grew
  // between the calls, so the buffer holds no usable text.
  const DWORD needed = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (needed == 0) return wxString();
  std::wstring buffer(needed, L'\0');
  const DWORD length = GetShortPathNameW(path.c_str(), buffer.data(), needed);
  if (length == 0 || length >= needed) return wxString();
  buffer.resize(length);
  return buffer;
}

// The path of a child named `name` in the folder at `parentPath` ("T:\" + "a" = "T:\a").
std::wstring childPath(const std::wstring& parentPath, const std::wstring& name) {
  if (!parentPath.empty() && parentPath.back() == L'\\') return parentPath + name;
  return parentPath + L'\\' + name;
}

}  // namespace

// Reads from the folder shown, so folder_ must not be null and callers hold the diagram's lock.
// Defined here because the methods of this file are the ones that use it.
template <class P>
qk::Placed<P>& PropertiesPane::folderValue(PropertySchema::PropertyIndexEntry entry) {
  return value<P>(folder_->ownProperties(), entry);
}

std::uint64_t PropertiesPane::fullPathIndex() {
  folderValue<filesy::FullPath>(PropertySchema::vertexFullPath);  // std::logic_error when the set lacks it
  // The look-up above has shown that the position is valid for this folder, so the bare position
  // can be handed to the path cache functions, which take it for other folders as well.
  return store_.schema().propertyIndex[PropertySchema::vertexFullPath];
}

void PropertiesPane::buildFolderPage() {
  if (pageKind_ == folderPage) return;
  wxPropertyGridPage& page = newPage("Folder Properties");
  // The second text of each row is the name by which fillFolderRows and onPropertyChanged find it;
  // the first is only the visible label.
  static const std::vector<TextRow> top{
      {"Type", "Object Type", "Folder", "Specifies type of the object: disk or folder."},
      {"Path", "Path", "path", "Specifies the full path to the folder."},
      {"Short Path", "ShortPath", "shortpath", "Path in the classic 8.3 file name format."},
      {"Name", "Name", "name", "Name of the folder."}};
  static const std::vector<TextRow> sizes{
      {"Total", "Total", "0 KB", "The total size of all files and subfolders."},
      {"Files", "Files", "0 KB", "The size of all files in the folder."},
      {"Subfolders", "Subfolders", "0 KB", "The size of all subfolders."},
      {"Historical Size of Files", "HistFiles", "0 KB", "Historical size of all files in the folder."}};
  appendTextRows(page, top);
  // Editable, like the priority and up-to-date rows below: each of them has its own branch in
  // onPropertyChanged. A new editable row needs one too.
  appendRow(page, newAttributesProperty(), attributesHelp, true);
  page.Append(new wxPropertyCategory("Date and Time"));
  appendRow(page, newDateProperty("Created", "Created"), "Specifies the date and time when the folder was created.",
            false);
  appendRow(page, newDateProperty("Modified", "Modified"),
            "Specifies the date and time when the folder was last modified.", false);
  page.Append(new wxPropertyCategory("Sizes"));
  appendTextRows(page, sizes);
  appendRow(page, newDateProperty("Historical Date", "HistTime"),
            "Specifies the date and time when the historical size was recorded.", false);
  page.Append(new wxPropertyCategory("View and Scan"));
  appendRow(page, newPriorityProperty(),
            "Folder scan priority: high, normal or low. Folders with higher priority will be scanned first.", true);
  appendRow(page, new wxBoolProperty("Up-to-date", "UpToDate", false),
            "Specifies whether the folder is up-to-date or not. The folders that are not up-to-date will be rescanned "
            "during the next update scan.",
            true);
  pageKind_ = folderPage;
}

void PropertiesPane::DisplayFolderProps(qk::Vertex* folder, qk::Graph* graph, DiagramLink* diagram, qk::Vertex* root) {
  // The four pointers are set before the fill because fillFolderRows, the edits and refreshValues
  // work from the members alone. root_ is needed to build the folder's path.
  folder_ = folder;
  graph_ = graph;
  diagram_ = diagram;
  root_ = root;
  buildFolderPage();
  try {
    // Held for the whole fill, so the rows describe one state of the folder. It is released before
    // the error box opens.
    auto lock = lockDiagram(diagram_);
    fillFolderRows();
  } catch (const std::exception& error) {
    showError(error, "DisplayFolderProps");
  }
}

void PropertiesPane::fillFolderRows() {
  // The searches fill the cached paths on their threads: the cache is read and written
  // under its own lock.
  const std::wstring path = cachedFullPath(folder_, root_, graph_, fullPathIndex());
  // changeAttributes reads the path back from this row, so the row must hold the full path and not
  // a shortened one.
  setText("Path", path);
  setText("Name", folderValue<qk::Name>(PropertySchema::vertexName).get());
  setText("ShortPath", shortPathOf(path));
  SetPropertyValue("Attributes",
                   static_cast<long>(folderValue<filesy::AttributeFlags>(PropertySchema::vertexAttributeFlags).get()));
  SetPropertyValue("Created", localTime(folderValue<filesy::CreationTime>(PropertySchema::vertexCreationTime).value));
  SetPropertyValue("Modified",
                   localTime(folderValue<filesy::ModificationTime>(PropertySchema::vertexModificationTime).value));
  // The size of the folder's own files and that of everything below it are stored apart, and the
  // total is their sum: 3 MB of files and 5 MB in subfolders give 8 MB.
  const std::uint64_t files = folderValue<filesy::Size>(PropertySchema::vertexSize).get();
  const std::uint64_t subfolders = folderValue<filesy::SubtreeSize>(PropertySchema::vertexSubtreeSize).get();
  const int fileCount = folderValue<filesy::FileCount>(PropertySchema::vertexFileCount).get();
  setText("Total", formatSize(files + subfolders, 2));
  setText("Subfolders", formatSize(subfolders, 2));
  wxString filesText = formatSize(files, 2);
  // A count of 1 adds " in 1 file" and 3 adds " in 3 files"; with 0 the size stands alone.
  if (fileCount > 0) filesText << " in " << fileCount << (fileCount == 1 ? " file" : " files");
  setText("Files", filesText);
  setText("HistFiles", formatSize(folderValue<LastScanSize>(PropertySchema::vertexLastScanSize).get(), 2));
  const FILETIME scanned = folderValue<LastScanTime>(PropertySchema::vertexLastScanTime).value;
  // A time of zero means that no historical size was recorded. The row is emptied explicitly, or
  // it would keep the date of the folder shown before.
  if (scanned.dwLowDateTime == 0 && scanned.dwHighDateTime == 0) {
    GetProperty("HistTime")->SetValueToUnspecified();
  } else {
    SetPropertyValue("HistTime", localTime(scanned));
  }
  // A folder raised for rescan (10 added) shows the priority it had before the raise.
  const int priority = folderValue<Priority>(PropertySchema::vertexPriority).get();
  // Plain priorities are -1, 0 and 1, raised ones 9, 10 and 11, so 2 separates the two groups: 11
  // shows as 1 (High) and 9 as -1 (Low).
  SetPropertyValue("Priority", static_cast<long>(priority < 2 ? priority : priority - 10));
  SetPropertyValue("UpToDate", folderValue<filesy::UpToDate>(PropertySchema::vertexUpToDate).get());
}

bool PropertiesPane::isPlainName(const std::wstring& name) {
  // A separator or a dot name would turn the rename into a move to another place: "b\c" would put
  // the folder inside b. Other characters the system does not allow make MoveFileExW fail instead.
  return name != L"." && name != L".." && name.find_first_of(L"\\/") == std::wstring::npos;
}

// Renames on the disk first, then in the graph and its cached paths, and last in the page and the
// diagram. A failure at any step up to the disk leaves the graph as it was and puts the old name
// back into the row.
void PropertiesPane::renameFolder(const wxString& typed) {
  const std::wstring newName = typed.ToStdWstring();
  std::wstring oldName;
  {
    auto lock = lockDiagram(diagram_);
    oldName = folderValue<qk::Name>(PropertySchema::vertexName).get();
  }
  if (newName == oldName) return;
  // The search test comes second, so its box does not appear for an empty name. In both cases the
  // typed text is replaced by the old name.
  if (newName.empty() || !searchesIdle()) {
    setText("Name", oldName);
    return;
  }
  // The error is kept in a variable because later calls, such as releasing the lock, could change
  // the thread's last error.
  DWORD error = ERROR_SUCCESS;
  std::wstring newPath;
  if (!isPlainName(newName)) {
    error = ERROR_INVALID_NAME;
  } else {
    auto lock = lockDiagram(diagram_);
    std::wstring name, oldPath, parentPath;
    std::vector<qk::Vertex*> vertices;
    std::vector<qk::Edge*> edges;
    // The vertices run from the root to the folder. Fewer than two means that the folder is the
    // root itself, which has no parent to be renamed in.
    if (!getFullPath(folder_, root_, graph_, name, oldPath, vertices, edges) || vertices.size() < 2) {
      error = ERROR_PATH_NOT_FOUND;
    } else {
      std::vector<qk::Vertex*> parentVertices;
      // The parent is the last but one: for root, a and b the size is 3 and index 1 gives a.
      getFullPath(vertices[vertices.size() - 2], root_, graph_, name, parentPath, parentVertices, edges);
      newPath = childPath(parentPath, newName);
      // Without flags the call neither replaces an existing item nor copies to another volume, so
      // a name already taken is an error.
      if (!MoveFileExW(oldPath.c_str(), newPath.c_str(), 0)) {
        error = GetLastError();
      } else {
        // Reached only after the disk has changed. The folder's own cached path is stored at once,
        // while those below it are cleared to be built anew.
        folderValue<qk::Name>(PropertySchema::vertexName).set(newName);
        storeFullPath(folder_, fullPathIndex(), newPath);
        clearDescendantPaths(folder_);
      }
    }
  }
  if (error != ERROR_SUCCESS) {
    // Hands the kept error to showLastError. The lock has ended by now, so the box does not block
    // the diagram.
    SetLastError(error);
    showLastError("Renaming Folder");
    setText("Name", oldName);
    return;
  }
  // The Name row already shows the typed name; the two path rows have to follow it.
  setText("Path", newPath);
  setText("ShortPath", shortPathOf(newPath));
  RefreshGrid();
  if (diagram_ != nullptr) diagram_->refresh(false);
}

// A search reads the folders' names and their upper-case copies without the diagram's lock.
bool PropertiesPane::searchesIdle() {
  // The diagram names its drive directly. Without one, the record is looked up by the root path in
  // the graph's name.
  DriveRecord* record = diagram_ != nullptr ? diagram_->driveRecord() : nullptr;
  if (record == nullptr && graph_ != nullptr)
    record = findDriveRecord(value<qk::Name>(graph_->graphProperties(), PropertySchema::graphName).get());
  // A drive without a record has no search to wait for. Otherwise both the search and the
  // duplicate search must be idle.
  if (record == nullptr || (record->search->isIdle() && record->dupSearch->isIdle())) return true;
  showMessageBox("Cannot rename while a search is running\n\n", "Kestrix", wxOK | wxICON_INFORMATION, nullptr);
  return false;
}

// The descendants' cached paths name the old folder, where another item may stand now.
void PropertiesPane::clearDescendantPaths(qk::Vertex* folder) {
  const std::uint64_t index = fullPathIndex();
  // The walk below reads the incidence lists, so they are brought up to date first.
  graph_->updateIncidenceLists(true);
  std::uint64_t steps = graph_->order();  // ends the walk in a graph that is not a tree
  // A stack replaces recursion, so a deep tree cannot exhaust the call stack. In a tree each
  // vertex is taken once, so order() steps are enough: with 5 vertices at most 5 are taken.
  for (std::vector<qk::Vertex*> pending{folder}; !pending.empty() && steps-- > 0;) {
    qk::Vertex* current = pending.back();
    pending.pop_back();
    for (qk::Edge* edge : graph_->incidentEdges(current)) {
      qk::Vertex* child = edge->second();
      // The list also holds the edge from the parent, whose second end is current. Following it
      // would lead out of the renamed subtree; loops are skipped as well.
      if (child == current || edge->first() != current) continue;
      // An empty text marks the path as not cached. The renamed folder itself is not cleared,
      // since renameFolder has just stored its new path.
      storeFullPath(child, index, std::wstring());
      pending.push_back(child);
    }
  }
}

void PropertiesPane::changeAttributes(long wanted) {
  const std::wstring path = GetPropertyValueAsString("Path").ToStdWstring();
  const DWORD attributes = static_cast<DWORD>(wanted);
  // The disk is asked, not the graph, since the attributes may have changed since the last scan.
  // If they already equal the wanted ones, nothing is set, but the graph still takes the value
  // read.
  DWORD current = GetFileAttributesW(path.c_str());
  if (current != INVALID_FILE_ATTRIBUTES && current != attributes) {
    // Information-only bits are not set: the row shows what the folder has afterwards.
    if (SetFileAttributesW(path.c_str(), attributes)) {
      current = GetFileAttributesW(path.c_str());
      if (current != INVALID_FILE_ATTRIBUTES) SetPropertyValue("Attributes", static_cast<long>(current));
    } else {
      // Marks the failed change like a failed read, so one test below handles both. The last error
      // is still that of the failed call.
      current = INVALID_FILE_ATTRIBUTES;
    }
  }
  if (current == INVALID_FILE_ATTRIBUTES) {
    showLastError("Changing Folder Attributes");
    return;
  }
  auto lock = lockDiagram(diagram_);
  // Stores what the folder really has, which can differ from the boxes ticked. The lock is taken
  // only here, so the disk calls above do not hold it.
  folderValue<filesy::AttributeFlags>(PropertySchema::vertexAttributeFlags).set(current);
}

void PropertiesPane::changePriority(long priority) {
  auto lock = lockDiagram(diagram_);
  auto& stored = folderValue<Priority>(PropertySchema::vertexPriority);
  // The comparison uses the stored value with any raise included. With 11 stored, choosing Low
  // writes -1, and the added 10 goes with the old value.
  if (stored.get() != priority) stored.set(static_cast<int>(priority));
}

// Through the store, so the drive's next update scan finds a folder that is not up to date.
void PropertiesPane::changeUpToDate(bool upToDate) {
  auto lock = lockDiagram(diagram_);
  auto& stored = folderValue<filesy::UpToDate>(PropertySchema::vertexUpToDate);
  if (stored.get() == upToDate) return;
  DriveRecord* record = diagram_ != nullptr ? diagram_->driveRecord() : nullptr;
  // The store's method is used only when the record holds the very graph shown. Without a diagram
  // or record, or with another graph, the flag is set on the folder alone.
  if (record != nullptr && record->graph == graph_) {
    store_.scans().setFolderUpToDate(*record, folder_, upToDate);
  } else {
    stored.set(upToDate);
  }
}
