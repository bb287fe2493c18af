#pragma once
// ListServices: what the file and folder lists reach beyond themselves: the application (its
// settings, disk store and main window through the DiagramHost), the drive diagrams, the
// shell and the desktop's openers. One process-wide set; the program installs the host, the
// members start as the real implementations, and tests replace single members with their
// stand-ins.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <wx/string.h>

#include "platform/shell/ShellFileOperations.h"

class DiagramHost;
class DiskGraphView;
class wxListCtrl;
class wxWindow;
struct DriveRecord;
namespace qk {
class Graph;
class Vertex;
}  // namespace qk

struct ListServices {
  // The application; null until the program (or a test) installs it. Without it the lists
  // find no drive and change nothing.
  DiagramHost* host = nullptr;

  // The record of the drive whose root the graph's Name holds; null when unknown.
  std::function<DriveRecord*(qk::Graph* graph)> findDriveRecord;
  // The diagram canvas of the drive's page; null without a page or diagram.
  std::function<DiskGraphView*(DriveRecord* record)> diagramOf;
  // Selects the given rows' folders in the drive's diagram; rows whose folder is gone from
  // disk are appended to `removed` for the caller to drop. byPath: the folder is looked up
  // by the row's path text (column 3) instead of its item data.
  std::function<void(const std::vector<long>& rows, qk::Graph* graph, qk::Vertex* root, qk::Vertex* anchor,
                     wxListCtrl* list, bool byPath, std::vector<long>& removed)>
      selectInDiskDiagram;
  // Clears the diagram's selection and selects the folder's parent; the parent or null.
  std::function<qk::Vertex*(qk::Graph* graph, qk::Vertex* root, qk::Vertex* folder)> selectContainingFolder;
  // Starts the drive's update scan.
  std::function<void(DriveRecord& record)> startUpdateScan;
  // SHFileOperationW.
  std::function<int(SHFILEOPSTRUCTW* operation)> fileOperation;
  // Starts the file manager on a folder ("explorer " + path); false with the error's text.
  std::function<bool(const std::wstring& folder, std::wstring& error)> startExplorer;
  // Opens a file with its default application (shellOpen).
  std::function<int(wxWindow* owner, const wxString& path)> openFile;
  // A gray line of the log (logGrayLine).
  std::function<void(const wxString& text)> logGray;
  // The Open With chooser for a file.
  std::function<void(wxWindow* owner, const wxString& path)> openWith;
};

// The diagram mutex of the drive's page, held; an empty lock when the drive has no page.
std::unique_lock<std::recursive_mutex> diagramLock(DriveRecord* record);

// The process's services (the real implementations at first, no host).
ListServices& listServices();
// Restores every member to the real implementation and clears the host.
void resetListServices();
