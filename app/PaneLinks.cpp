#include "app/PaneLinks.h"

#include "disk/DriveRecord.h"

void DiskPageLink::startUpdateScan() {
  if (DriveRecord* record = driveRecord()) record->startUpdateScan();
}

void DiskPageLink::maxDepthChanged(int) {}
void DiskPageLink::maxSiblingsChanged(int) {}
void DiskPageLink::maxSizeThresholdChanged(int) {}

void DiagramLink::updateFolderViews() {}
void DiagramLink::setPrinting(bool) {}

wxPrintout* DiagramLink::createPrintout() {
  return nullptr;
}

wxFrame* DiagramLink::createPreviewFrame(wxPrintPreview*, wxWindow*, const wxString&, const wxSize&, long) {
  return nullptr;
}
