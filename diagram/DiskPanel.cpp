// The drive page's construction, its tool bars, its link with the drive record, its paint
// and the scan and limit events.
#include "diagram/DiskPanel.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "diagram/DiagramHost.h"
#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "diagram/DiskPanelEvents.h"
#include "diagram/DiskPanelLimits.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "disk/Settings.h"
#include "framework/GtkTweaks.h"
#include "graph/Graph.h"
#include "resources/Art.h"

namespace {

struct ToolSpec {
  int id;
  const char* label;
  const char* tooltip;
  const char* image;
};

// The main tool bar's plain tools; a null label is a separator.
const ToolSpec selectionTools[] = {
    {5037, "Select All", "Select All", "qk_Edit_SelectAll"},
    {6028, "Unselect All", "Unselect All", "qk_Edit_UnSelectAll"},
    {6029, "Invert Selection", "Invert Selection", "qk_Edit_InvertSelection"},
    {6026, "Find", "Find and Select Folders", "qk_Search"},
    {6061, "Find Dup Files", "Find Duplicate Files", "qk_Search_Dup"},
    {0, nullptr, nullptr, nullptr},
    {8508, "Rescan Disk", "Rescan Disk", "qk_Disk_Rescan"},
    {6052, "Rescan Selected Folders", "Rescan Selected Folders", "qk_Group_Rescan"},
    {0, nullptr, nullptr, nullptr},
    {8003, "Hide Selected", "Hide Selected Folders", "qk_Hide_Selected"},
};
const ToolSpec removalTools[] = {
    {8004, "Recycle Selected", "Move Selected To Recycle Bin", "qk_Recycle_Selected"},
    {8005, "Delete Selected", "Delete Selected Permanently", "qk_Edit_Delete_Selected"},
    {8507, "Empty Recycle Bin", "Empty Recycle Bin", "qk_Bin_Delete"},
};
const ToolSpec turnTools[] = {
    {6022, "Left", "Rotate Anticlockwise", "qk_Layout_RotateLeft"},
    {6023, "Right", "Rotate Clockwise", "qk_Layout_RotateRight"},
    {6024, "Vert", "Flip Vertically", "qk_Layout_FlipVert"},
    {6025, "Horz", "Flip Horizontally", "qk_Layout_FlipHorz"},
};
const ToolSpec layoutItems[] = {
    {6019, "&Hierarchical Layout", "Hierarchical Layout", "qk_Layout_Tree"},
    {6020, "&Radial Layout", "Radial Layout", "qk_Layout_Radial"},
    {6021, "&Force-Directed Layout", "Force-Directed Layout", "qk_Layout_ForceDirected"},
};

wxBitmap image(const char* artId) { return artBitmap(artId, wxSize(16, 16)); }

template <std::size_t N>
void addTools(wxToolBar* bar, const ToolSpec (&tools)[N]) {
  for (const ToolSpec& tool : tools) {
    if (tool.label == nullptr) {
      bar->AddSeparator();
    } else {
      bar->AddTool(tool.id, tool.label, image(tool.image), wxNullBitmap, wxITEM_NORMAL, tool.tooltip);
    }
  }
}

}  // namespace

DiskPanel::DiskPanel(DiagramHost& host, DriveRecord* record, wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {
  driveRecord = record;
  Freeze();
  application = &host;
  globalData = &host.globalData();
  DiskPanelLimits limits{host.settings().diskPane.DefaultDepth, host.settings().diskPane.DefaultNumberOfSiblings,
                         host.settings().diskPane.DefaultSizeThresholdMB};
  if (record != nullptr && record->graph != nullptr)
    limits = initialDiskPanelLimits(host.settings().diskPane, *globalData, *record->graph);
  try {
    diagram = new DiskGraphView(host, record, limits.depth, limits.width, limits.thresholdMB, this);
    createMainToolBar();
    createLimitsToolBar();
  } catch (...) {
    // The children go with the panel; the record was never linked.
    Thaw();
    throw;
  }
  updateHiddenMenu();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(mainToolBar, 0, wxEXPAND);
  sizer->Add(diagram, 1, wxEXPAND);
  sizer->Add(limitsToolBar, 0, wxEXPAND);
  SetSizer(sizer);
  if (record != nullptr) record->diskPanel.store(this);
  Thaw();
}

DiskPanel::~DiskPanel() {
  if (application != nullptr) application->pageClosing(*this);
  if (driveRecord == nullptr) return;
  driveRecord->diskPanel.store(nullptr);
  // A running scan may have read the link before it was cleared: it must be gone before the
  // canvas (and with it the mutex the scan locks) is destroyed. Its queued events die with
  // the panel. Polling the done flag leaves the completion event to the record's owner.
  driveRecord->updateScan.stop.store(true);
  while (!driveRecord->updateScan.isIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void DiskPanel::createMainToolBar() {
  mainToolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT, "toolbar");
  mainToolBar->SetDoubleBuffered(true);
  // Narrow buttons: every tool shows in a page beside the side panes of a 874-pixel window.
  useCompactToolBarStyle(mainToolBar);
  addTools(mainToolBar, selectionTools);
  hiddenMenu = new wxMenu;
  mainToolBar->AddTool(8006, "Unhide", image("qk_Add"), image("qk_Add_Gray"), wxITEM_DROPDOWN, "Unhide");
  mainToolBar->SetDropdownMenu(8006, hiddenMenu);
  mainToolBar->AddSeparator();
  addTools(mainToolBar, removalTools);
  mainToolBar->AddSeparator();
  const wxString arrangeImage =
      driveRecord != nullptr && driveRecord->graph != nullptr ? arrangeArtId(*globalData, *driveRecord->graph)
                                                              : wxString("qk_Layout_Radial");
  layoutMenu = new wxMenu;
  for (const ToolSpec& item : layoutItems) {
    auto* entry = new wxMenuItem(layoutMenu, item.id, item.label, item.tooltip);
    entry->SetBitmap(image(item.image));
    layoutMenu->Append(entry);
  }
  arrangeTool = mainToolBar->AddTool(7999, "Arrange", image(arrangeImage.c_str()), wxNullBitmap, wxITEM_DROPDOWN,
                                     "Arrange");
  mainToolBar->SetDropdownMenu(7999, layoutMenu);
  addTools(mainToolBar, turnTools);
  mainToolBar->Realize();
  mainToolBar->SetRows(1);
}

wxStaticText* DiskPanel::addText(const wxString& text, long style) {
  auto* control = new wxStaticText(limitsToolBar, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, style, "staticText");
  limitsToolBar->AddControl(control);
  return control;
}

wxSpinCtrl* DiskPanel::addSpin(int id, int width, int minimum, int maximum, int value) {
  auto* spin = new wxSpinCtrl(limitsToolBar, id, wxString::Format("%d", value), wxDefaultPosition, wxDefaultSize,
                              wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER, minimum, maximum, value, "wxSpinCtrl");
  // GTK's spin buttons are drawn narrow so the tool bar keeps all its controls in a pane of
  // 1280-pixel windows; when even then they need more than the fixed widths, they keep theirs.
  useCompactSpinStyle(spin);
  const int natural = spin->GetBestSize().x;
  spin->SetMinSize(wxSize(std::max(width, natural), -1));
  spin->SetSize(wxSize(std::max(width, natural), -1));
  limitsToolBar->AddControl(spin);
  return spin;
}

void DiskPanel::createLimitsToolBar() {
  const Settings::DiskPaneSettings& pane = application->settings().diskPane;
  limitsToolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL, "toolbar");
  useCompactToolBarStyle(limitsToolBar);
  // No image of the disabled refresh tool exists: the toolkit greys the normal one.
  refreshTool = limitsToolBar->AddTool(6056, "Refresh", image("qk_Subgraph_Refresh"),
                                       image("qk_Subgraph_Refresh_Gray"), wxITEM_NORMAL, "Refresh");
  addText(" Depth:");
  depthSpin = addSpin(8000, 55, 1, pane.MaxDepth, diagram->depth());
  addText(" Width:");
  widthSpin = addSpin(8001, 55, 1, pane.MaxNumberOfSiblings, diagram->width());
  addText(" Size (MB) >");
  sizeSpin = addSpin(8002, 65, 0, pane.MaxSizeThresholdMB, diagram->sizeThresholdMB());
  addText("   ");
  pauseTool = limitsToolBar->AddTool(6055, "Pause scan", image("qk_Pause"), image("qk_Pause_Gray"), wxITEM_NORMAL,
                                     "Pause the scan");
  continueTool = limitsToolBar->AddTool(6054, "Continue scan", image("qk_Continue"), image("qk_Continue_Gray"),
                                        wxITEM_NORMAL, "Scan folders that are not up-to-date");
  addText(" ");
  gauge = new wxGauge(limitsToolBar, wxID_ANY, 200, wxDefaultPosition, ConvertDialogToPixels(wxSize(40, 8)),
                      wxGA_HORIZONTAL | wxGA_SMOOTH, wxDefaultValidator, "gauge");
  gauge->SetValue(0);
  limitsToolBar->AddControl(gauge);
  gauge->Hide();
  addText("  ");
  // Shortened at its start: the end of the path names the folder being read.
  statusText = addText("  ", wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_START);
  statusText->SetForegroundColour(wxColour(80, 80, 80));
  limitsToolBar->Realize();
  limitsToolBar->SetRows(1);
}

void DiskPanel::fitStatusText() {
  if (limitsToolBar == nullptr || statusText == nullptr) return;
  // GTK draws a tool button with its image and a padding on each side; the bar has a margin.
  const int toolWidth = limitsToolBar->GetToolBitmapSize().x + 16;
  constexpr int kBarMargin = 40;
  constexpr int kLeastWidth = 40;
  int used = kBarMargin;
  for (size_t i = 0; i < limitsToolBar->GetToolsCount(); ++i) {
    const wxToolBarToolBase* tool = limitsToolBar->GetToolByPos(static_cast<int>(i));
    if (!tool->IsControl()) {
      used += toolWidth;
    } else if (tool->GetControl() != statusText) {
      used += tool->GetControl()->GetBestSize().x;  // the gauge too while it is hidden
    }
  }
  const int width = std::max(kLeastWidth, GetClientSize().x - used);
  if (statusText->GetSize().x == width) return;
  statusText->SetMinSize(wxSize(width, -1));
  statusText->SetSize(wxSize(width, -1));
}

std::recursive_mutex& DiskPanel::diagramMutex() { return diagram->mutex(); }

void DiskPanel::postScanStarted() { queuePanelEvent(this, EVT_SCAN_STARTED); }

void DiskPanel::postScanPulse() { queuePanelEvent(this, EVT_SCAN_PULSE, wxString(), -1); }

void DiskPanel::postScanText(const std::wstring& text) { queuePanelEvent(this, EVT_SCAN_TEXT, wxString(text)); }

void DiskPanel::postScanFinished() { queuePanelEvent(this, EVT_SCAN_FINISHED); }

void DiskPanel::markNotUpToDate(qk::Vertex* folder, bool raisePriority) {
  diagram->markNotUpToDate(folder, raisePriority);
}

void DiskPanel::removingFolder(qk::Vertex* folder) { diagram->removingFolder(folder); }

void DiskPanel::postRepaint() {
  CallAfter([this] {
    diagram->Refresh();
    application->valuesChanged();  // the folders the change intake marked
  });
}

bool DiskPanel::scanIdle() const { return driveRecord == nullptr || driveRecord->scanIdle(); }

void DiskPanel::onPaint(wxPaintEvent& event) {
  if (!arranged) {
    diagram->placement().arrange(false);
    diagram->placement().scrollToFocus();
    arranged = true;
  }
  event.Skip();
}

void DiskPanel::onScanStarted(wxCommandEvent&) {
  gauge->SetValue(0);
  gauge->Show();
  statusText->SetLabel(wxString());
  statusText->Show();
  limitsToolBar->Layout();
}

void DiskPanel::onScanFinished(wxCommandEvent&) {
  diagram->buildSubgraph(-1, -1, -1);  // the panes follow the rebuilt diagram
  updateHiddenMenu();
  diagram->Update();
  gauge->Hide();
  statusText->SetLabel(wxString());
  statusText->Hide();
}

// A pulse moves the gauge on by a tenth of its range and starts it again from the empty bar
// at the end. The toolkit's own pulse mode animates its block at the screen's frame rate and
// lays the window out anew at every frame, which painted the whole diagram some 120 times a
// second while a scan ran; this way the bar changes only with the pulses, two a second.
void DiskPanel::onScanPulse(wxCommandEvent&) {
  const int range = gauge->GetRange();
  const int value = gauge->GetValue();
  gauge->SetValue(value >= range ? 0 : std::min(value + std::max(range / 10, 1), range));
}

void DiskPanel::onScanText(wxCommandEvent& event) { statusText->SetLabel(event.GetString()); }

void DiskPanel::onMaxDepthChanged(wxCommandEvent& event) { depthSpin->SetRange(1, event.GetInt()); }

void DiskPanel::onMaxSiblingsChanged(wxCommandEvent& event) { widthSpin->SetRange(1, event.GetInt()); }

void DiskPanel::onMaxSizeThresholdChanged(wxCommandEvent& event) { sizeSpin->SetRange(0, event.GetInt()); }
