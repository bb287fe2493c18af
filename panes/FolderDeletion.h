#pragma once
// The one deletion pattern of listed folders (the contents pane's folder list, the result
// tabs, the diagram's own steps mirror it): one shell operation per folder, the program's own
// question only from two folders on, a progress dialog from 31 on, an item the shell failed
// on counted as gone only when nothing is left at its path, each gone folder's parent marked
// not up to date and registered as the program's own change, and one update scan of the
// drive at the end.
#include <string>
#include <vector>

class GlobalData;
class wxWindow;
struct DriveRecord;
namespace qk {
class Graph;
class Vertex;
}  // namespace qk

// Deletes (recycle false) or moves to the trash (recycle true) each folder, in order, as the
// shell operation of ListServices does it. From two folders on, asks confirmDeleteFolders
// over questionParent first; any answer but Yes deletes nothing and starts no scan. A folder
// that is its drive's root, or whose path cannot be built in the graph (it left the graph),
// is kept and never reaches the shell. registerParent: each gone folder's parent path goes
// to the own-change register (otherwise the folder's own path). The result says, per folder
// in order, whether it went.
std::vector<bool> deleteListedFolders(const std::vector<qk::Vertex*>& folders, qk::Graph* graph, qk::Vertex* root,
                                      bool recycle, wxWindow* questionParent, bool registerParent);

// One shell delete of one path (a list of one name) with the pattern's flags: no question
// when `many`, the trash when recycling. True when the item went: a zero result without an
// abort, or, with checkAfterFailure, nothing left at the path after a failure or abort.
bool shellDeleteItem(const std::wstring& path, bool recycle, bool many, bool checkAfterFailure = true);

// Whether anything (file, folder, link) exists at the path.
bool itemExists(const std::wstring& path);

// Clears the folder's first UpToDate by atomic exchange and has the store record the folder as
// not up to date (with the drive's record), also when it was already clear, so that a running
// update scan reading it leaves it so. True when it was set. The caller holds the diagram mutex.
bool clearUpToDate(GlobalData& store, DriveRecord* record, qk::Vertex* folder);
