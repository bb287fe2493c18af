#include "app/KestrixMainFrame.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/Kestrix.h"
#include "app/PaneBuilders.h"
#include "app/PaneLinks.h"
#include "disk/DriveRecord.h"
#include "framework/OutputWindow.h"
#include "resources/Art.h"

namespace {

// A pane that no builder made: a panel with a grey notice.
wxWindow* newPlaceholder(wxWindow* parent, const wxString& text) {
  auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "placeholder");
  auto* label = new wxStaticText(panel, wxID_ANY, text);
  label->SetForegroundColour(wxColour(128, 128, 128));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(label, 0, wxALL, 10);
  panel->SetSizer(sizer);
  return panel;
}

wxAuiPaneInfo sidePane(const wxString& name, const wxString& caption) {
  return wxAuiPaneInfo().Name(name).Caption(caption).MaximizeButton(true).MinimizeButton(true).PinButton(true)
      .FloatingSize(300, 500).BestSize(250, 1600);
}

}  // namespace

KestrixMainFrame::KestrixMainFrame(const wxString& title, const wxPoint& position, const wxSize& size, bool verbose,
                                   bool hasMenu)
    : MainFrame(title, position, size) {
  this->verbose = verbose;
  SetIcon(artBundle("AppIcon", wxSize(32, 32)).GetIcon(wxSize(32, 32)));
  buildPanes();
  if (hasMenu) SetMenuBar(menuBar);
  createPerspectives();
  auiManager.Update();
  setActivePane(diskWindow);
}

KestrixMainFrame::~KestrixMainFrame() {
  if (Kestrix* app = Kestrix::get()) app->globalData.stopChangeListener();
}

void KestrixMainFrame::buildPanes() {
  auiManager.SetDockSizeConstraint(0.5, 0.4);
  createOutputPane();
  auiManager.AddPane(resultsPane, sidePane("Output", "Output").Right().Layer(2).Position(0));
  createDiskPane();
  diskWindow = diskPane != nullptr ? diskPane->window() : newPlaceholder(this, "Disk diagrams are not part of this build");
  auiManager.AddPane(diskWindow, wxAuiPaneInfo()
                                     .Name("DiskPane")
                                     .Caption(diskPaneCaption())
                                     .Left().Layer(0).Position(0)
                                     .MaximizeButton(true).MinimizeButton(true).PinButton(false).CloseButton(false)
                                     .FloatingSize(10, 10).BestSize(500, 1600));
  createContentsPane();
  contentsWindow = contentsPane != nullptr ? contentsPane->window() : newPlaceholder(this, "Contents");
  addSidePane(contentsWindow, "ContentsPane", "Contents", 0);
  createPropertiesPane();
  propertiesWindow = propertiesPane != nullptr ? propertiesPane->window() : newPlaceholder(this, "Properties");
  addSidePane(propertiesWindow, "PropertiesPane", "Properties", 1);
  auiManager.GetPane("PropertiesPane").MaxSize(200, 200);
  showSelectedPage();
}

void KestrixMainFrame::addSidePane(wxWindow* window, const wxString& name, const wxString& caption, int position) {
  window->SetSize(250, 200);
  auiManager.AddPane(window, sidePane(name, caption).Left().Layer(2).Position(position));
}

void KestrixMainFrame::createOutputPane() {
  const auto& build = paneBuilders().results;
  resultsPane = build ? build(this)
                      : new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0x200978);
  resultsPane->Freeze();
  if (outputWindow != nullptr) {
    outputWindow->Reparent(resultsPane);
    resultsPane->AddPage(outputWindow, "Log", true);
  }
  resultsPane->Thaw();
}

void KestrixMainFrame::createDiskPane() {
  if (paneBuilders().disks) diskPane = paneBuilders().disks(this);
}

void KestrixMainFrame::createContentsPane() {
  if (paneBuilders().contents) contentsPane = paneBuilders().contents(this);
}

void KestrixMainFrame::createPropertiesPane() {
  if (paneBuilders().properties) propertiesPane = paneBuilders().properties(this);
}

wxString KestrixMainFrame::diskPaneCaption() {
  return diskPane != nullptr ? diskPane->pageCaption(diskPane->selection()) : wxString("Disks");
}

void KestrixMainFrame::showSelectedPage() {
  DiskPageLink* page = diskPane != nullptr ? diskPane->page(diskPane->selection()) : nullptr;
  if (page == nullptr) return;
  DriveRecord* record = page->driveRecord();
  DiagramLink* diagram = page->diagram();
  qk::Graph* graph = diagram != nullptr ? diagram->diskGraph() : nullptr;
  qk::Vertex* root = record != nullptr ? record->rootVertex : nullptr;
  if (propertiesPane != nullptr) propertiesPane->showSelection(graph, diagram, root);
  if (contentsPane != nullptr) contentsPane->showSelection(graph, diagram, root);
}

void KestrixMainFrame::createPerspectives() {
  const wxString asBuilt = auiManager.SavePerspective();
  wxAuiPaneInfoArray& panes = auiManager.GetAllPanes();
  auto hideAll = [&panes] {
    for (size_t i = 0; i < panes.GetCount(); ++i) {
      if (!panes[i].IsToolbar()) panes[i].Hide();
    }
  };
  hideAll();
  for (const char* name : {"DiskPane", "ContentsPane", "PropertiesPane", "Output"}) auiManager.GetPane(name).Show();
  perspectives.push_back(auiManager.SavePerspective());
  perspectives.push_back(asBuilt);
  hideAll();
  wxAuiPaneInfo& disk = auiManager.GetPane("DiskPane");
  disk.state = wxAuiPaneInfo::optionPaneBorder | wxAuiPaneInfo::optionResizable | wxAuiPaneInfo::optionCaption;
  disk.Centre().Show();
  auiManager.GetPane("ContentsPane").Show();
  auiManager.GetPane("PropertiesPane").Show();
  perspectives.push_back(auiManager.SavePerspective());
}

void KestrixMainFrame::setActivePane(wxWindow* window) {
  wxAuiPaneInfoArray& panes = auiManager.GetAllPanes();
  for (size_t i = 0; i < panes.GetCount(); ++i) {
    panes[i].SetFlag(wxAuiPaneInfo::optionActive, panes[i].window == window && window != nullptr);
  }
  auiManager.Update();
}

wxWindow* KestrixMainFrame::getActivePane() {
  wxAuiPaneInfoArray& panes = auiManager.GetAllPanes();
  for (size_t i = 0; i < panes.GetCount(); ++i) {
    if (panes[i].HasFlag(wxAuiPaneInfo::optionActive)) return panes[i].window;
  }
  return nullptr;
}
