// The contents pane's two listings: a folder as it is on disk now, compared with the graph
// (folder contents), and a group of selected folders (folder list); and the rows' look.
#include <algorithm>

#include <wx/wupdlock.h>

#include "diagram/DiagramHost.h"
#include "diagram/FileOrFolderPtr.h"
#include "disk/DiskPaths.h"
#include "disk/GlobalData.h"
#include "disk/Settings.h"
#include "framework/GuiHelpers.h"
#include "framework/LogPosting.h"
#include "framework/MessageBox.h"
#include "framework/TextConversion.h"
#include "framework/Wildcard.h"
#include "graph/ActualProperties.h"
#include "graph/Edge.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "panes/ContentsPane.h"
#include "panes/FolderDeletion.h"
#include "panes/ListRows.h"
#include "panes/ListServices.h"

namespace {

// Whether an item with these attributes is listed under the settings.
bool isShown(DWORD attributes, const Settings::ContentsPaneSettings& show) {
  // A reparse point, such as a junction or symbolic link, is left out whatever the settings say.
  // Each other attribute hides the item while its own setting is off, so a hidden system file
  // needs both ShowSystem and ShowHidden.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
  if ((attributes & FILE_ATTRIBUTE_SYSTEM) && !show.ShowSystem) return false;
  if ((attributes & FILE_ATTRIBUTE_HIDDEN) && !show.ShowHidden) return false;
  if ((attributes & FILE_ATTRIBUTE_READONLY) && !show.ShowReadOnly) return false;
  if ((attributes & FILE_ATTRIBUTE_TEMPORARY) && !show.ShowTemp) return false;
  return true;
}

// The Size column's width in the folder contents.
constexpr int contentsSizeColumnWidth = 80;

// %c is the locale's own date and time format. dateColumnWidth() measures through this same
// function, so a change of format here also changes the column's width.
wxString listedTimeText(const wxDateTime& local) { return local.Format("%c"); }

wxString timeText(const FILETIME& time) {
  wxDateTime local;
  fileTimeToDateTime(time, local);
  return listedTimeText(local);
}

bool matchesAny(const std::wstring& name, const std::vector<std::wstring>& patterns) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&name](const std::wstring& pattern) { return wildcardMatchNoCase(name.c_str(), pattern.c_str()); });
}

}  // namespace

// The font follows the first case that fits, system and read-only before temporary: a read-only
// temporary file gets the italic font, not the smaller one. The colours are chosen apart from the
// font, so a hidden folder gets both the folder text colour and the hidden background.
wxItemAttr ContentsPane::rowLook(DWORD attributes, bool folder) const {
  const bool system = attributes & FILE_ATTRIBUTE_SYSTEM;
  const bool readOnly = attributes & FILE_ATTRIBUTE_READONLY;
  const wxFont* font = &normalFont;
  if (system && readOnly) {
    font = &underlinedFont;
  } else if (system) {
    font = &underlinedItalicFont;
  } else if (readOnly) {
    font = &italicFont;
  } else if (attributes & FILE_ATTRIBUTE_TEMPORARY) {
    font = &smallerFont;
  }
  wxItemAttr look;
  look.SetFont(*font);
  if (folder) look.SetTextColour(folderColour);
  if (attributes & FILE_ATTRIBUTE_HIDDEN) look.SetBackgroundColour(hiddenColour);
  return look;
}

long ContentsPane::addFolderRow(qk::Vertex* folder, const wxString& thirdColumn) {
  auto data = std::make_unique<FileOrFolderPtr>(folder, diskGraph, rootVertex);
  // The size and the look are read before the call that releases the data. The order in which
  // arguments are evaluated is not fixed, so reading data.get() within that call could find null
  // and give 0.
  const wxString size = formatSize(listItemSize(data.get()), 2);
  const wxItemAttr look = rowLook(listItemAttributes(data.get()), true);
  return appendRow(data.release(), {wxString(folderName(folder)), size, thirdColumn}, look);
}

long ContentsPane::addFileRow(const WIN32_FIND_DATAW& file) {
  auto data = std::make_unique<FileOrFolderPtr>(&file);
  const wxString size = formatSize(listItemSize(data.get()), 2);
  return appendRow(data.release(), {wxString(file.cFileName), size, timeText(file.ftLastWriteTime)},
                   rowLook(file.dwFileAttributes, false));
}

// Measures one late date in each month, because the month's name can change the width of the text.
// A widest text of 160 pixels gives a column of 170; one of 130 would give 140 and is raised to
// 150.
int ContentsPane::dateColumnWidth() const {
  // The list draws a cell's text 8 pixels narrower than its column; two more keep it clear.
  constexpr int margin = 10;
  int widest = 0;
  for (int month = wxDateTime::Jan; month <= wxDateTime::Dec; ++month) {
    const wxDateTime late(28, static_cast<wxDateTime::Month>(month), 2026, 23, 58, 58);
    widest = std::max(widest, GetTextExtent(listedTimeText(late)).x);
  }
  return std::max(150, widest + margin);
}

// The widths repeat the Size and date columns that enterMode() appends for the folder contents, so
// the two must change together.
wxSize ContentsPane::DoGetBestClientSize() const {
  return wxSize(narrowestNameColumn + contentsSizeColumnWidth + dateColumnWidth(), 200);
}

// The columns are rebuilt only when the mode changes; listing again in the same mode drops just
// the rows.
void ContentsPane::enterMode(int newMode) {
  if (mode == newMode) {
    deleteAllRows();
    return;
  }
  clearList();
  const bool contents = newMode == contentsMode;
  AppendColumn("Name", wxLIST_FORMAT_LEFT, 160);
  AppendColumn("Size", wxLIST_FORMAT_LEFT, contents ? contentsSizeColumnWidth : 90);
  AppendColumn(contents ? "Last Modified" : "Full Path", wxLIST_FORMAT_LEFT, contents ? dateColumnWidth() : 200);
  fitNameColumn();
  mode = newMode;
}

// Called only after clearUpToDate() returned true, so a folder is logged once when it turns stale
// and not again for each further difference. The names come from the disk and are escaped for the
// log's markup.
void ContentsPane::reportChange(const wchar_t* what, const std::wstring& fullPath, const std::wstring& name) {
  const wxString path = htmlEscape(fullPath);
  listServices().logGray(wxString(what) + path + ": " + htmlEscape(name) + ". Marking " + path +
                         " as not up-to-date.");
  // The properties pane, filled before this listing, shows the folder not up to date.
  listServices().host->valuesChanged();
}

// The vector is a copy, so striking entries off leaves the scan's own list whole. Each subfolder
// of the graph strikes off its match, and what remains is new on disk. With A, B and C on disk and
// A, B and D in the graph, D is missing and C remains; if the folder was up to date, only D is
// logged, because the mark is already clear when C is reached.
void ContentsPane::listFolderRows(std::vector<WIN32_FIND_DATAW*> onDisk, const std::wstring& fullPath) {
  GlobalData& store = listServices().host->globalData();
  const Settings::ContentsPaneSettings& show = listServices().host->settings().contentsPane;
  const std::vector<std::wstring> patterns = store.ignoreList().ignorePatternsCopy();
  // Ignored names leave the disk side before the comparison, so such a folder is not reported as
  // new. One that the graph still holds finds no match and counts as not found.
  if (!patterns.empty()) {
    onDisk.erase(std::remove_if(onDisk.begin(), onDisk.end(),
                                [&patterns](const WIN32_FIND_DATAW* found) { return matchesAny(found->cFileName, patterns); }),
                 onDisk.end());
  }
  DriveRecord* record = driveRecord();
  // The graph as it is now: a running update scan adds subfolders under this mutex and
  // leaves the incidence lists to be rebuilt by their next reader.
  auto lock = diagramLock(record);
  // The folder can have left the graph since its path was built: DisplayFileList() gave up the
  // mutex before it read the disk.
  if (!diskGraph->containsVertex(shownFolder)) return;
  diskGraph->updateIncidenceLists(true);
  for (qk::Edge* edge : diskGraph->incidentEdges(shownFolder)) {
    qk::Vertex* child = edge->second();
    // An edge whose second vertex is the shown folder comes from its parent and is no subfolder.
    if (child == shownFolder) continue;
    const std::wstring& name = folderName(child);
    // The match is exact, so a subfolder renamed only in letter case counts as missing under the
    // old name and as new under the other.
    auto match = std::find_if(onDisk.begin(), onDisk.end(),
                              [&name](const WIN32_FIND_DATAW* found) { return name == found->cFileName; });
    if (match == onDisk.end()) {
      if (clearUpToDate(store, record, shownFolder)) reportChange(L"Subfolder not found in ", fullPath, name);
      continue;
    }
    // Struck off before the settings are asked, otherwise a subfolder they hide would be taken for
    // a new one below.
    onDisk.erase(match);
    FileOrFolderPtr probe(child, diskGraph, rootVertex);
    if (isShown(listItemAttributes(&probe), show)) addFolderRow(child, timeText(listItemTime(&probe)));
  }
  // What is left has no vertex to build a row from, so it is not listed, and only the first name
  // is logged.
  if (!onDisk.empty() && clearUpToDate(store, record, shownFolder))
    reportChange(L"New subfolder found in ", fullPath, onDisk.front()->cFileName);
}

void ContentsPane::DisplayFileList() {
  wxWindowUpdateLocker frozen(this);
  try {
    enterMode(contentsMode);
    DiagramHost* host = listServices().host;
    std::wstring name;
    std::wstring fullPath;
    std::vector<qk::Edge*> edges;
    bool found = false;
    if (host != nullptr && diskGraph != nullptr) {
      // The mutex is held only while the graph is read. The block ends before the disk scan, so a
      // slow disk does not hold up others that wait for the graph.
      auto lock = diagramLock(driveRecord());
      diskGraph->updateIncidenceLists(true);
      found = getFullPath(shownFolder, rootVertex, diskGraph, name, fullPath, vertexPath, edges);
      if (found)
        cachedFullPath(shownFolder, rootVertex, diskGraph,
                       host->globalData().schema().propertyIndex[PropertySchema::vertexFullPath]);
    }
    // The empty path also turns deletion off, since deleteFolderItems() returns at once when
    // folderScan.path is empty.
    if (!found) {
      vertexPath.clear();
      folderScan.setup(std::wstring(), std::wstring(), FolderScan::listFilesAndFolders, true);
      return;
    }
    folderScan.setup(fullPath, std::wstring(), FolderScan::listFilesAndFolders, true);
    folderScan.run();
    const Settings::ContentsPaneSettings& show = host->settings().contentsPane;
    // With subfolders switched off the comparison is skipped too, so a difference on disk then
    // leaves the folder's up-to-date mark as it was.
    if (show.ShowSubfolders) listFolderRows(folderScan.folderList, fullPath);
    // Files pass only the attribute settings here; the ignore patterns are applied to subfolders
    // alone.
    if (show.ShowFiles) {
      for (const WIN32_FIND_DATAW* file : folderScan.fileList)
        if (isShown(file->dwFileAttributes, show)) addFileRow(*file);
    }
    sortRows();
  } catch (const std::exception& failure) {
    showMessageBox(utf8ToWide(failure.what()), "Error in ContentsPane::DisplayFileList function", wxOK | wxCENTRE,
                   this);
  }
}

void ContentsPane::DisplayGroup(const std::vector<qk::Vertex*>& selected) {
  wxWindowUpdateLocker frozen(this);
  try {
    enterMode(folderListMode);
    DiagramHost* host = listServices().host;
    if (host == nullptr) return;
    const std::uint64_t fullPathIndex = host->globalData().schema().propertyIndex[PropertySchema::vertexFullPath];
    // Taken before the sort, because the comparison already reads the names from the graph, and
    // held until the last row is added.
    auto lock = diagramLock(driveRecord());
    std::vector<qk::Vertex*> order = selected;
    // Stable, so folders of the same name from different places keep the order of the selection.
    std::stable_sort(order.begin(), order.end(), [](qk::Vertex* first, qk::Vertex* second) {
      return compareNamesNoCase(folderName(first), folderName(second)) < 0;
    });
    for (qk::Vertex* folder : order) addFolderRow(folder, cachedFullPath(folder, rootVertex, diskGraph, fullPathIndex));
  } catch (const std::exception& failure) {
    showMessageBox(utf8ToWide(failure.what()), "Error in ContentsPane::DisplayGroup function", wxOK | wxCENTRE, this);
  }
}
