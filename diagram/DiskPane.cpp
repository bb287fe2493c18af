/*
 * Builds one notebook page per drive with a tab image and keeps the surrounding docking pane's
 * caption in step with the selected page. A page change first starts the drive's update scan, then
 * compares the new caption with the pane's and lays out again only on a difference. Focus inside a
 * page makes this pane the host's active one.
 */
#include "diagram/DiskPane.h"

#include <wx/aui/framemanager.h>

#include "diagram/DiagramHost.h"
#include "diagram/DiskPanel.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "framework/SizeText.h"
#include "resources/Art.h"

namespace {
constexpr long paneStyle = wxAUI_NB_BOTTOM | wxAUI_NB_TAB_MOVE | wxAUI_NB_TAB_EXTERNAL_MOVE | wxAUI_NB_SCROLL_BUTTONS |
                           wxBORDER_NONE;
}  // namespace

wxBEGIN_EVENT_TABLE(DiskPane, wxAuiNotebook)
  EVT_AUINOTEBOOK_PAGE_CHANGED(wxID_ANY, DiskPane::onPageChanged)
  EVT_CHILD_FOCUS(DiskPane::onChildFocus)
wxEND_EVENT_TABLE()

DiskPane::DiskPane(DiagramHost& host, wxWindow* parent, int x, int y)
    : wxAuiNotebook(parent, wxID_ANY, wxPoint(x, y), wxSize(0, 0), paneStyle), host_(host) {
  Freeze();
  const wxString systemRoot = host_.systemDrive() + "\\";
  for (DriveRecord* record : host_.globalData().drives().driveRecords()) {
    const char* artId = tabArtId(record->driveType, record->busType);
    // Drives without an image are left out, so page numbers can differ from positions in the
    // record list.
    if (artId == nullptr) continue;
    const bool select = wxString(record->root) == systemRoot;
    auto* page = new DiskPanel(host_, record, this);
    AddPage(page, record->root, select, artBitmap(artId));
  }
  Thaw();
}

// The bus type matters only for drive type 2.
const char* DiskPane::tabArtId(int driveType, int busType) {
  switch (driveType) {
    case 2: return busType == 7 ? "qk_Drive_USB" : "qk_Drive_Disk";
    case 3:
    case 6: return "qk_Drive";
    case 4: return "qk_Drive_Network";
    case 5: return "qk_Drive_CD";
    default: return nullptr;
  }
}

DiskPanel* DiskPane::panel(int n) {
  // The negative test comes before the cast, which would turn a "no selection" of -1 into a huge
  // index.
  if (n < 0 || static_cast<std::size_t>(n) >= GetPageCount()) return nullptr;
  return dynamic_cast<DiskPanel*>(GetPage(static_cast<std::size_t>(n)));
}

wxString DiskPane::pageCaption(int n) {
  DiskPanel* page = panel(n);
  if (page == nullptr || page->driveRecord == nullptr) return wxString();
  const DriveRecord& drive = *page->driveRecord;
  std::wstring root = drive.root;
  // "C:\" is shown as "C:".
  if (root.size() >= 2 && root.back() == L'\\') root.pop_back();
  wxString caption = "Disk (" + wxString(root) + ")     ";
  if (!drive.label.empty()) caption += wxString(drive.label) + "     ";
  caption += wxString(formatSizeText(drive.freeBytes, 0)) + " free of " + wxString(formatSizeText(drive.totalBytes, 0));
  // wxAUI separates the fields of its saved layouts with these two characters, and a drive label
  // might contain them.
  caption.Replace("|", " ");
  caption.Replace(";", " ");
  return caption;
}

void DiskPane::updatePageCaption(int n) {
  if (GetParent() == nullptr) return;
  wxAuiManager* manager = wxAuiManager::GetManager(GetParent());
  if (manager == nullptr || manager->GetAllPanes().IsEmpty()) return;
  wxAuiPaneInfo& pane = manager->GetPane(this);
  // For a window it does not manage, the manager returns an invalid pane, which must not be
  // changed.
  if (!pane.IsOk()) return;
  const wxString caption = pageCaption(n);
  if (caption == pane.caption) return;
  pane.Caption(caption);
  manager->Update();
}

void DiskPane::onPageChanged(wxAuiNotebookEvent& event) {
  if (DiskPanel* page = panel(event.GetSelection()); page != nullptr && page->driveRecord != nullptr)
    page->driveRecord->startUpdateScan();
  updatePageCaption(event.GetSelection());
  // Lets further handlers see the page change too.
  event.Skip();
}

void DiskPane::onChildFocus(wxChildFocusEvent&) { host_.setActivePane(this); }
