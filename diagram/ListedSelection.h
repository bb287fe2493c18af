#pragma once
// How the lists of files and folders (the contents pane, the search results) reach the disk
// diagram: the drive record of a disk graph, and selecting listed folders in the diagram of
// that drive's page. Main thread only; the diagram's mutex guards every read and change of
// the disk graph.
#include <functional>
#include <vector>

class FileOrFolderPtr;
class GlobalData;
class wxListCtrl;
struct DriveRecord;
namespace qk {
class Graph;
class Vertex;
}  // namespace qk

// The record whose root is the graph's graph-level Name; null when the graph has no Name or no
// record has that root.
DriveRecord* findDriveRecord(GlobalData& store, qk::Graph* diskGraph);

// The data of a list's row (null for none).
using ListRowData = std::function<FileOrFolderPtr*(long row)>;

// Selects in the drive's diagram the folders of the rows (their data are FileOrFolderPtr, read
// by rowData, or without it the rows' item data): their vertices, or with byPath the folder at the path in column 3 (file
// rows included). The earlier selection goes at the first folder found. A folder the diagram
// does not show is shown with its path after the user agreed to unhide each hidden folder on
// it (a No ends the rows; what was done stays). A folder no longer on disk leaves the graph,
// when no scan of the drive runs (else the row stays as it is), and its row goes to removed.
// Added folders get their icons and the anchor's place (when given); the diagram is laid out
// again. Nothing without a page or diagram for the graph.
void selectInDiskDiagram(GlobalData& store, const std::vector<long>& rows, qk::Graph* diskGraph, qk::Vertex* root,
                         qk::Vertex* anchor, wxListCtrl& list, bool byPath, std::vector<long>& removed,
                         const ListRowData& rowData = {});

// Selects, alone, the folder that contains the vertex and returns it; null for a null vertex,
// the root, or a graph without a page or diagram. std::runtime_error when the diagram does not
// show the containing folder.
qk::Vertex* selectContainingFolder(GlobalData& store, qk::Graph* diskGraph, qk::Vertex* root, qk::Vertex* vertex);
