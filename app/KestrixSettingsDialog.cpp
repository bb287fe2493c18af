// The settings dialog: its pages, OK and Cancel, and the read-back of the General and
// Diagram Layouts pages. The Ignore List and Service pages are in KestrixSettingsService.cpp.
#include "app/KestrixSettingsDialog.h"

#include <algorithm>
#include <cmath>

#include <wx/propgrid/advprops.h>
#include <wx/propgrid/manager.h>

#include "app/Kestrix.h"
#include "app/KestrixMainFrame.h"
#include "app/PaneLinks.h"
#include "app/SettingsPageGrid.h"
#include "app/SettingsStore.h"
#include "disk/Settings.h"
#include "framework/MessageBox.h"
#include "framework/OutputWindow.h"
#include "graph/FolderDisplayOptions.h"
#include "graphview/GraphView.h"

// clang-format off
wxBEGIN_EVENT_TABLE(KestrixSettingsDialog, SettingsDialog)
  EVT_BUTTON(5100, KestrixSettingsDialog::onOK)
  EVT_BUTTON(5101, KestrixSettingsDialog::onCancel)
  EVT_INIT_DIALOG(KestrixSettingsDialog::onInitDialog)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// The settings dialog shows a Settings object in property grids and writes the edited values back
// to that same object on OK. The build methods give properties their names and the read methods
// look them up by those names, so the two sides have to agree. onOK() checks the service values
// and ignore list first and stores nothing if there is a problem. Reading the General page also
// tells the open disk pages, the panes and the log window about what changed, while the layout
// values are just stored.
const wxString kAngleLabels[] = {wxString::FromUTF8("90\xC2\xB0"), wxString::FromUTF8("45\xC2\xB0"),
                                 wxString::FromUTF8("15\xC2\xB0")};

// Builds one grid page: categories and properties appended in order, each with its help text.
class PageFiller {
 public:
  explicit PageFiller(wxPropertyGridPage* page) : page_(page) {}
  wxPGProperty* add(wxPGProperty* property, const char* help) {
    // The grid takes ownership of the property on Append(), and the help text can be set only once
    // the property belongs to a page.
    page_->Append(property);
    if (help != nullptr) page_->SetPropertyHelpString(property, help);
    return property;
  }
  void category(const char* label, const char* help) { add(new wxPropertyCategory(label), help); }
  void flag(const char* label, const char* name, bool value, const char* help) {
    add(new wxBoolProperty(label, name, value), help);
  }
  wxPGProperty* number(const char* label, const char* name, long value, const char* help) {
    // Without a name, wxPG_LABEL makes the label double as the name, so changing such a label also
    // breaks the lookup in the read methods.
    return add(new wxIntProperty(label, name != nullptr ? wxString(name) : wxString(wxPG_LABEL), value), help);
  }

 private:
  wxPropertyGridPage* page_;
};

wxPGProperty* findProperty(wxPropertyGridManager* manager, const char* name) {
  // Null covers both a missing page and an unknown name; the read helpers then leave the setting
  // as it is.
  return manager != nullptr ? manager->GetPropertyByName(name) : nullptr;
}

bool readFlag(wxPropertyGridManager* manager, const char* name, bool& out) {
  wxPGProperty* property = findProperty(manager, name);
  // A missing property returns false and leaves out untouched, so callers can tell it from a
  // property set to false.
  if (property == nullptr) return false;
  out = property->GetValue().GetBool();
  return true;
}

bool readNumber(wxPropertyGridManager* manager, const char* name, long& out) {
  wxPGProperty* property = findProperty(manager, name);
  // Same contract as readFlag(): out is written only when the property was found.
  if (property == nullptr) return false;
  out = property->GetValue().GetLong();
  return true;
}

template <class T, class V>
bool storeIfChanged(T& field, V value) {
  // The comparison is made after the conversion to the field's type, so a change means that the
  // stored value really differs.
  if (field == static_cast<T>(value)) return false;
  field = static_cast<T>(value);
  return true;
}

// Reads a flag or number property into its field; true when the field changed.
template <class T>
bool readChanged(wxPropertyGridManager* manager, const char* name, T& field, long low = LONG_MIN,
                 long high = LONG_MAX) {
  if constexpr (std::is_same_v<T, bool>) {
    bool value = false;
    // The && keeps the placeholder false from being stored when the property is missing.
    return readFlag(manager, name, value) && storeIfChanged(field, value);
  } else {
    long value = 0;
    // The value is clamped before it is compared. With a range of 0 to 100, a typed 150 becomes
    // 100, and if the field already held 100 this reports no change.
    return readNumber(manager, name, value) && storeIfChanged(field, std::clamp(value, low, high));
  }
}

}  // namespace

KestrixSettingsDialog::KestrixSettingsDialog(wxWindow* parent, Settings& settings)
    : SettingsDialog(parent), settings_(settings) {
  // The pages use notebook as their parent, which the base class must have created by now. They
  // are built before AddPage() puts them in tab order.
  buildGeneralPage();
  buildLayoutsPage();
  buildIgnoreListPage();
  buildServicePage();
  notebook->AddPage(generalPage, "General", false);
  notebook->AddPage(layoutsPage, "Diagram Layouts", false);
  notebook->AddPage(ignoreListPage, "Ignore List", false);
  notebook->AddPage(servicePage, "Service", false);
}

void KestrixSettingsDialog::applyGridColours(wxPropertyGridManager* manager) {
  // Holds back repainting until Thaw(), so the colours appear in one step; the two calls have to
  // stay paired.
  manager->Freeze();
  wxPropertyGrid* grid = manager->GetGrid();
  grid->SetBackgroundColour(*wxWHITE);
  grid->SetMarginColour(*wxWHITE);
  grid->SetCaptionBackgroundColour(wxColour(242, 242, 242));
  grid->SetCellBackgroundColour(*wxWHITE);
  grid->SetCellTextColour(wxColour(80, 60, 60));
  grid->SetEmptySpaceColour(wxColour(212, 208, 200));
  manager->Thaw();
}

void KestrixSettingsDialog::buildGeneralPage() {
  generalPage = new SettingsPageGrid(notebook, wxSize(450, 370), getPageStyle());
  // PageFiller writes to the grid page, while names are later looked up through the manager,
  // generalPage.
  PageFiller page(generalPage->AddPage("General"));
  const Settings::FadingSettings& f = settings_.fading;
  page.category("Automatic Fading", "Automatic fading allows to fade some of the diagram elements out.");
  page.flag("Enabled", "AutoFadingEnabled", f.AutoFadingEnabled, "Specifies whether automatic fading is enabled or not.");
  page.number("Depth of Field", "AutoFading_DOF", f.AutoFading_DOF, "Depth of field of automatic fading.");
  wxPGProperty* maxFading = page.number(
      "Maximal Fading [0 : 100]", "AutoFading_Max", f.AutoFading_Max,
      "Maximum fading. If maximum is 100 then nodes outside of depth of field are invisible.");
  // Three characters are enough for 100 but also let 999 through, so readFading() still clamps the
  // value.
  generalPage->SetPropertyMaxLength(maxFading, 3);
  page.flag("Show Path", "AutoFading_ShowPath", f.AutoFading_ShowPath,
            "Specifies whether selected folders paths are always shown unfaded or not.");
  page.flag("Show Subtree", "AutoFading_ShowSubtree", f.AutoFading_ShowSubtree,
            "Specifies whether selected folders subtrees are always shown unfaded or not.");
  page.category("Rotation", "Rotation settings: angle in degrees.");
  wxArrayString angles;
  wxArrayInt values;
  for (const wxString& label : kAngleLabels) {
    // The value of a choice is its position in the list: 90 degrees is 0, 45 is 1 and 15 is 2.
    // AngleIndex stores that position and not the angle, so reordering kAngleLabels would change
    // the meaning of saved settings.
    values.Add(static_cast<int>(angles.size()));
    angles.Add(label);
  }
  page.add(new wxEnumProperty("Angle", "Angle", angles, values, settings_.rotation.AngleIndex),
           "Rotation angle in degrees.");
  const Settings::DiskPaneSettings& d = settings_.diskPane;
  page.category("Disk Pane", "Disk pane settings: depth, number of siblings, size threshold, long names truncation.");
  page.number("Max Depth", "MaxDepth", d.MaxDepth, "Maximum depth");
  page.number("Max Width", "MaxNumberOfSiblings", d.MaxNumberOfSiblings, "Maximum width");
  page.number("Max Size Threshold", "MaxSizeThresholdMB", d.MaxSizeThresholdMB, "Maximum folder size threshold in MBytes");
  // Zero is a real choice here: it turns truncation off, as the help text says.
  page.number("Truncate Long Names", "TruncateLongNames", d.TruncateLongNames,
              "Maximum length of folder name (0 - disable truncation)");
  page.flag("Show Total Size", "ShowTotalSize", d.ShowTotalSize, "Show total size");
  page.flag("Show Files Size", "ShowFilesSize", d.ShowFilesSize, "Show size of files");
  page.flag("Show Subfolders Size", "ShowSubfoldersSize", d.ShowSubfoldersSize, "Show size of all subfolders");
  page.flag("Highlight recently modified", "HighlightModified", d.HighlightModified,
            "Highlight recently modified subfolders (green icons)");
  page.flag("Highlight increased in size", "HighlightIncreased", d.HighlightIncreased,
            "Highlight subfolders that recently increased in size (red icons)");
  page.number("Size increase threshold", "SizeIncreaseThresholdMB", d.SizeIncreaseThresholdMB,
              "Size increase threshold in MBytes");
  page.number("Recent period in days", "RecentPeriodInDays", d.RecentPeriodInDays, "Recent period in days");
  const Settings::ContentsPaneSettings& c = settings_.contentsPane;
  page.category("Contents Pane", "Contents pane settings.");
  page.flag("Show Files", "ShowFiles", c.ShowFiles,
            "Specifies whether the files should be shown in the Contents Pane or not");
  page.flag("Show Subfolders", "ShowSubfolders", c.ShowSubfolders,
            "Specifies whether the subfolders should be shown in the Contents Pane or not");
  page.flag("Show System Files/Folders", "ShowSystem", c.ShowSystem,
            "Specifies whether the files and folders that have SYSTEM attribute set should be shown in the "
            "Contents Pane or not");
  page.flag("Show Hidden Files/Folders", "ShowHidden", c.ShowHidden,
            "Specifies whether the files and folders that have HIDDEN attribute set should be shown in the "
            "Contents Pane or not");
  page.flag("Show Read-Only Files/Folders", "ShowReadOnly", c.ShowReadOnly,
            "Specifies whether the files and folders that have READ-ONLY attribute set should be shown in the "
            "Contents Pane or not");
  page.flag("Show Temporary Files/Folders", "ShowTemp", c.ShowTemp,
            "Specifies whether the files and folders that have TEMPORARY attribute set should be shown in the "
            "Contents Pane or not");
  page.category("Scan", "Scan settings.");
  // The property is named InitScanDepth although the field is StartUpScanDepth; readLogSettings()
  // looks it up by the property's name.
  page.number("Initial Scan Depth", "InitScanDepth", settings_.scan.StartUpScanDepth,
              "Specifies the depth of the initial disk scan");
  page.category("Log", "Log settings.");
  page.number("Max length", "MaxLogLength", settings_.log.MaxLines, "Maximal number of lines in the log.");
  // An empty location is allowed; readLogSettings() then points the log window at the
  // application's temp folder.
  page.add(new wxStringProperty("Log File Location", "LogFileLocation", settings_.log.LogFileLocation),
           "Log file location.");
  applyGridColours(generalPage);
}

void KestrixSettingsDialog::buildLayoutsPage() {
  layoutsPage = new SettingsPageGrid(notebook, wxSize(450, 370), getPageStyle());
  PageFiller page(layoutsPage->AddPage("Layout"));
  const Settings::LayoutSettings& l = settings_.layout;
  page.category("Hierarchical Layout", "Hierarchical layout settings: layer, sibling and sub-tree separation.");
  // The properties without a name on this page are found again by their labels in
  // readLayoutsPage().
  page.number("Layer Separation", nullptr, l.HierarchicalLayout_LayerSeparation, "Layer separation in pixels");
  page.number("Sibling Separation", nullptr, l.HierarchicalLayout_SiblingSeparation, "Sibling separation in pixels");
  page.number("Sub-Tree Separation", nullptr, l.HierarchicalLayout_SubTreeSeparation, "Sub-tree separation in pixels");
  page.category("Radial Layout", "Radial layout settings: separation and damping coefficient.");
  // Two properties share the label "Separation", so each needs a name of its own to be found
  // again.
  page.number("Separation", "RadialSeparation", l.RadialLayout_Separation, "Separation in pixels");
  // The range in the help text is not enforced while typing; readLayoutsPage() clamps the value
  // when it is read.
  page.add(new wxFloatProperty("Damping", wxPG_LABEL, l.RadialLayout_Damping), "Damping coefficient [0.5 : 1.5]");
  page.category("Force-Directed Layout", nullptr);
  page.number("Separation", "ForceDirectedSeparation", l.ForceDirectedLayout_Separation, "Separation in pixels");
  page.number("Max Iterations", nullptr, l.ForceDirectedLayout_MaxIterations, "Maximum number of iterations");
  applyGridColours(layoutsPage);
}

void KestrixSettingsDialog::onInitDialog(wxInitDialogEvent& event) {
  // Done at dialog initialization and not while the page is built, so that the grid has its size
  // when the splitter is placed.
  if (servicePage != nullptr) servicePage->GetGrid()->SetSplitterPosition(145);
  // Lets the default initialization of the dialog run as well.
  event.Skip();
}

void KestrixSettingsDialog::onOK(wxCommandEvent&) {
  // Without the text control the list counts as empty for the check.
  const std::wstring list = ignoreListText != nullptr ? ignoreListText->GetValue().ToStdWstring() : std::wstring();
  // The check comes before any read method, so a rejected value leaves all settings as they were
  // and the dialog open.
  const ServiceValuesProblem problem = serviceValuesProblem(pollingValue(), list);
  if (problem.page != ServicePage::none) {
    // The cast gives both branches a common type; the two page classes would not otherwise have to
    // convert to each other.
    wxWindow* page = problem.page == ServicePage::ignoreList ? static_cast<wxWindow*>(ignoreListPage) : servicePage;
    const int index = notebook->FindPage(page);
    // Brings the page with the problem to the front, so the user sees it behind the message.
    if (index != wxNOT_FOUND) notebook->SetSelection(static_cast<size_t>(index));
    showMessageBox(problem.message, "Settings", wxOK | wxICON_WARNING, this);
    return;
  }
  if (generalPage != nullptr) readGeneralPage();
  readIgnoreList();
  if (layoutsPage != nullptr) readLayoutsPage();
  if (servicePage != nullptr) writeServiceSettings();
  // onSettings() compares the result with this number to decide whether to save.
  EndModal(5100);
}

void KestrixSettingsDialog::onCancel(wxCommandEvent& event) {
  // Nothing has been written to the settings at this point, so there is nothing to undo; the event
  // goes on to the default handling.
  event.Skip();
}

bool KestrixSettingsDialog::readFading() {
  Settings::FadingSettings& f = settings_.fading;
  // Turning fading on or off changes the picture either way, so this change asks for a refresh by
  // itself.
  bool refresh = readChanged(generalPage, "AutoFadingEnabled", f.AutoFadingEnabled);
  // The other fading values show only while fading is on.
  const bool dof = readChanged(generalPage, "AutoFading_DOF", f.AutoFading_DOF, 0, 100);
  const bool max = readChanged(generalPage, "AutoFading_Max", f.AutoFading_Max, 0, 100);
  const bool path = readChanged(generalPage, "AutoFading_ShowPath", f.AutoFading_ShowPath);
  const bool subtree = readChanged(generalPage, "AutoFading_ShowSubtree", f.AutoFading_ShowSubtree);
  // AutoFadingEnabled already holds the new value here. Changing the depth with fading off is
  // stored but causes no refresh, while the same change with fading on does.
  if ((dof || max || path || subtree) && f.AutoFadingEnabled) refresh = true;
  return refresh;
}

bool KestrixSettingsDialog::readDiskPane(KestrixMainFrame* frame) {
  Settings::DiskPaneSettings& d = settings_.diskPane;
  DiskNotebookLink* notebookLink = frame != nullptr ? frame->diskPane : nullptr;
  auto tellPages = [notebookLink](void (DiskPageLink::*changed)(int), int value) {
    if (notebookLink == nullptr) return;
    // The loop ends at the first null page, so it needs no page count. A member function pointer
    // lets the three limits share this walk.
    for (int i = 0; DiskPageLink* page = notebookLink->page(i); ++i) (page->*changed)(value);
  };
  // The three limits are passed straight to the pages, and only if they changed. They do not count
  // towards the return value, so on their own they cause no general refresh.
  if (readChanged(generalPage, "MaxDepth", d.MaxDepth)) tellPages(&DiskPageLink::maxDepthChanged, d.MaxDepth);
  if (readChanged(generalPage, "MaxNumberOfSiblings", d.MaxNumberOfSiblings)) {
    tellPages(&DiskPageLink::maxSiblingsChanged, d.MaxNumberOfSiblings);
  }
  if (readChanged(generalPage, "MaxSizeThresholdMB", d.MaxSizeThresholdMB)) {
    tellPages(&DiskPageLink::maxSizeThresholdChanged, d.MaxSizeThresholdMB);
  }
  bool display = readChanged(generalPage, "TruncateLongNames", d.TruncateLongNames);
  // The loop works on pointers to the fields, so readChanged() writes directly into the settings.
  for (auto [name, field] : {std::pair{"ShowTotalSize", &d.ShowTotalSize}, std::pair{"ShowFilesSize", &d.ShowFilesSize},
                             std::pair{"ShowSubfoldersSize", &d.ShowSubfoldersSize},
                             std::pair{"HighlightModified", &d.HighlightModified},
                             std::pair{"HighlightIncreased", &d.HighlightIncreased}}) {
    // readChanged() stands on the left on purpose: with display first, the short circuit would
    // skip reading the remaining flags after the first change.
    display = readChanged(generalPage, name, *field) || display;
  }
  display = readChanged(generalPage, "SizeIncreaseThresholdMB", d.SizeIncreaseThresholdMB, 0, 10000) || display;
  // A period of zero days is raised to 1, and anything above 256 is lowered to it.
  display = readChanged(generalPage, "RecentPeriodInDays", d.RecentPeriodInDays, 1, 256) || display;
  // The shared display options are replaced before the caller refreshes the diagrams, so the
  // refresh works with the new values.
  if (display) FolderDisplayOptions::current() = SettingsStore::displayOptions(d);
  return display;
}

bool KestrixSettingsDialog::readContentsPane() {
  Settings::ContentsPaneSettings& c = settings_.contentsPane;
  bool refresh = false;
  for (auto [name, field] : {std::pair{"ShowFiles", &c.ShowFiles}, std::pair{"ShowSubfolders", &c.ShowSubfolders},
                             std::pair{"ShowSystem", &c.ShowSystem}, std::pair{"ShowHidden", &c.ShowHidden},
                             std::pair{"ShowReadOnly", &c.ShowReadOnly}, std::pair{"ShowTemp", &c.ShowTemp}}) {
    // The read comes first here too, so a change in one flag does not keep the later ones from
    // being stored.
    refresh = readChanged(generalPage, name, *field) || refresh;
  }
  return refresh;
}

void KestrixSettingsDialog::refreshDiagrams(KestrixMainFrame* frame) {
  DiskNotebookLink* notebookLink = frame != nullptr ? frame->diskPane : nullptr;
  if (notebookLink == nullptr) return;
  const int selected = notebookLink->selection();
  auto refreshPage = [](DiskPageLink* page) {
    DiagramLink* diagram = page != nullptr ? page->diagram() : nullptr;
    if (diagram == nullptr) return;
    diagram->view().update();
    // Makes the panes and the fading follow the new settings, although the selection itself has
    // not changed.
    diagram->selectionChanged();
    diagram->updateFolderViews();
  };
  for (int i = 0; DiskPageLink* page = notebookLink->page(i); ++i) {
    if (i != selected) refreshPage(page);
  }
  // The selected page is done last because onSelectionChanged() fills the panes from the diagram
  // named in the event. Another page reported after it could leave the panes showing the wrong
  // drive.
  refreshPage(notebookLink->page(selected));
  notebookLink->window()->Refresh();
}

void KestrixSettingsDialog::readLogSettings(KestrixMainFrame* frame) {
  long value = 0;
  // The depth is raised to at least 1, so 0 or a negative entry becomes 1.
  if (readNumber(generalPage, "InitScanDepth", value)) settings_.scan.StartUpScanDepth = static_cast<int>(std::max(value, 1L));
  // The log keeps room for at least 100 lines: an entry of 20 is stored as 100. The grid does not
  // show this limit.
  if (readNumber(generalPage, "MaxLogLength", value)) settings_.log.MaxLines = static_cast<int>(std::max(value, 100L));
  if (wxPGProperty* location = findProperty(generalPage, "LogFileLocation")) {
    settings_.log.LogFileLocation = location->GetValue().GetString().ToStdWstring();
  }
  OutputWindow* output = frame != nullptr ? frame->outputWindow : nullptr;
  // The settings are already stored; without an output window there is just nothing to update.
  if (output == nullptr) return;
  // The running window has its own copies of both values, so they are set here to take effect
  // without a restart.
  output->lineLimit = settings_.log.MaxLines;
  output->dumpFolder = settings_.log.LogFileLocation;
  // Falls back to the temp folder in the window alone; the setting stays empty, so the dialog
  // shows it empty next time.
  if (output->dumpFolder.empty() && Application::get() != nullptr) output->dumpFolder = Application::get()->temp;
}

void KestrixSettingsDialog::readGeneralPage() {
  Application* app = Application::get();
  // Null when there is no application or the main window is of another type. The values are still
  // stored, but no page or log window is told.
  auto* frame = app != nullptr ? dynamic_cast<KestrixMainFrame*>(app->mainFrame.load()) : nullptr;
  bool refresh = readFading();
  // The call stands before the || so that the disk pane settings are read even when the fading
  // already asked for a refresh.
  refresh = readDiskPane(frame) || refresh;
  long angle = 0;
  // The angle is stored without asking for a refresh.
  if (readNumber(generalPage, "Angle", angle)) settings_.rotation.AngleIndex = static_cast<int>(angle);
  refresh = readContentsPane() || refresh;
  // Runs after the fading, disk pane and contents values have been read, so one refresh covers all
  // of them.
  if (refresh) refreshDiagrams(frame);
  readLogSettings(frame);
}

void KestrixSettingsDialog::readLayoutsPage() {
  Settings::LayoutSettings& l = settings_.layout;
  long value = 0;
  // Each name must match the one used in buildLayoutsPage(): the label for unnamed properties, the
  // explicit name for the two separations.
  const std::pair<const char*, int*> numbers[] = {
      {"Layer Separation", &l.HierarchicalLayout_LayerSeparation},
      {"Sibling Separation", &l.HierarchicalLayout_SiblingSeparation},
      {"Sub-Tree Separation", &l.HierarchicalLayout_SubTreeSeparation},
      {"RadialSeparation", &l.RadialLayout_Separation},
      {"ForceDirectedSeparation", &l.ForceDirectedLayout_Separation},
      {"Max Iterations", &l.ForceDirectedLayout_MaxIterations}};
  for (const auto& [name, field] : numbers) {
    // A property that is not found leaves its field unchanged. Nothing is laid out again here; the
    // values are just stored.
    if (readNumber(layoutsPage, name, value)) *field = static_cast<int>(value);
  }
  // A damping outside [0.5, 1.5] would push the radial rings' positions out of range: kept
  // inside as the registry load keeps it.
  if (wxPGProperty* damping = findProperty(layoutsPage, "Damping")) {
    const double typed = damping->GetValue().GetDouble();
    // std::clamp() would pass a NaN through, since its comparisons are all false, so a NaN is
    // skipped and the old damping stays. A typed 2.0 is stored as 1.5.
    if (!std::isnan(typed)) l.RadialLayout_Damping = static_cast<float>(std::clamp(typed, 0.5, 1.5));
  }
}
