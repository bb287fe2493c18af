/*
 * Default bodies for the links' optional operations: most do nothing or return null, so a pane
 * overrides just what it supports, while the update scan and the lock go through the drive's
 * record.
 */
#include "app/PaneLinks.h"

#include "disk/DiskPanelLink.h"
#include "disk/DriveRecord.h"

void DiskPageLink::startUpdateScan() {
  if (DriveRecord* record = driveRecord()) record->startUpdateScan();
}

void DiskPageLink::maxDepthChanged(int) {}
void DiskPageLink::maxSiblingsChanged(int) {}
void DiskPageLink::maxSizeThresholdChanged(int) {}

// The panel pointer is loaded once, so the test and the use see the same value. Without a record
// or panel the returned lock owns no mutex.
std::unique_lock<std::recursive_mutex> DiagramLink::lock() {
  DriveRecord* record = driveRecord();
  DiskPanelLink* panel = record != nullptr ? record->diskPanel.load() : nullptr;
  return panel != nullptr ? std::unique_lock<std::recursive_mutex>(panel->diagramMutex())
                          : std::unique_lock<std::recursive_mutex>();
}

void DiagramLink::updateFolderViews() {}
void DiagramLink::setPrinting(bool) {}

wxPrintout* DiagramLink::createPrintout() {
  return nullptr;
}

wxFrame* DiagramLink::createPreviewFrame(wxPrintPreview*, wxWindow*, const wxString&, const wxSize&, long) {
  return nullptr;
}
