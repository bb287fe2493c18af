/*
 * Lets the user pick folders from a canvas's hidden list and clears their Hidden value in the
 * graph so that the canvas can show them again. run fills the list before the modal loop; each row
 * carries its vertex pointer, which unhideSelected reads back to find what to change. Graph values
 * are touched under the canvas's mutex, and the diagram is rebuilt after that lock is released. A
 * registry of existing dialogs lets canvasClosing detach them, after which a null diagram keeps
 * the handlers off the graph.
 */
#include "panes/UnhideDialog.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include "diagram/DiagramHost.h"
#include "diagram/DiskGraphView.h"
#include "disk/DiskPaths.h"
#include "disk/DriveRecord.h"
#include "disk/ProductProperties.h"
#include "framework/GuiHelpers.h"
#include "framework/MessageBox.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "graph/Vertex.h"
#include "panes/PropertyValues.h"

// These handlers run before wxDialog's own button handling. event.Skip passes the click on to it,
// and that is what closes the dialog for OK and Cancel but not for Apply.
wxBEGIN_EVENT_TABLE(UnhideDialog, wxDialog)
  EVT_BUTTON(wxID_OK, UnhideDialog::onOK)
  EVT_BUTTON(wxID_CANCEL, UnhideDialog::onCancel)
  EVT_BUTTON(wxID_APPLY, UnhideDialog::onUnhide)
  EVT_BUTTON(UnhideDialog::unhideAllId, UnhideDialog::onUnhideAll)
wxEND_EVENT_TABLE()

UnhideDialog::UnhideDialog(wxWindow* parent, DiskGraphView* canvas)
    : wxDialog(parent, wxID_ANY, "Unhide Hidden Folders", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialogBox"),
      diagram(canvas) {
  static const std::vector<int> ids{wxID_OK, wxID_CANCEL, wxID_APPLY, unhideAllId};
  static const std::vector<wxString> labels{"OK", "Cancel", "Unhide", "Unhide All"};
  auto* outer = new wxFlexGridSizer(4, 1, 5, 5);
  outer->Add(5, 5);
  auto* inner = new wxFlexGridSizer(1, 3, 5, 5);
  inner->Add(5, 5);
  inner->Add(createList(), 0, 0, 0);
  inner->Add(5, 5);
  outer->Add(inner);
  std::vector<wxButton*> buttons;
  outer->Add(createButtonRow(this, ids, labels, buttons), 0, wxALL | wxALIGN_RIGHT, 0);
  outer->Add(1, 1);
  SetSizerAndFit(outer);
  buttons.front()->SetFocus();
  buttons.front()->SetDefault();
  // Registered last, when list exists, since canvasClosing uses list without a null check.
  live().push_back(this);
}

// The constructor's last step added this dialog, so find succeeds; erasing end() would be
// undefined.
UnhideDialog::~UnhideDialog() { live().erase(std::find(live().begin(), live().end(), this)); }

std::vector<UnhideDialog*>& UnhideDialog::live() {
  static std::vector<UnhideDialog*> dialogs;
  return dialogs;
}

void UnhideDialog::canvasClosing(DiskGraphView* canvas) {
  for (UnhideDialog* dialog : live()) {
    if (dialog->diagram != canvas) continue;
    dialog->diagram = nullptr;
    dialog->list->DeleteAllItems();
    // EndModal is valid only while the modal loop runs. It ends the loop without destroying the
    // dialog, so live() does not change under this iteration.
    if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
  }
}

wxListCtrl* UnhideDialog::createList() {
  list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(450, 400),
                        wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxBORDER_SIMPLE, wxDefaultValidator, "listCtrl");
  // fillList addresses these columns by index, 0 to 4, so the order here must match it.
  const std::pair<const char*, int> columns[] = {
      {"Name", 150}, {"Full Path", 230}, {"Size", 70}, {"Files Size", 70}, {"Subfolders Size", 120}};
  for (const auto& [header, width] : columns) list->AppendColumn(header, wxLIST_FORMAT_LEFT, width);
  return list;
}

bool UnhideDialog::run() {
  fillList();
  Centre(wxBOTH);
  // Unhide All also ends with wxID_OK, while Cancel gives false even if Unhide has already changed
  // the graph.
  return ShowModal() == wxID_OK;
}

void UnhideDialog::fillList() {
  DriveRecord* record = diagram != nullptr ? diagram->driveRecord() : nullptr;
  if (record == nullptr) return;
  const GlobalData& store = diagram->host().globalData();
  std::lock_guard<std::recursive_mutex> lock(diagram->mutex());
  const std::vector<qk::Vertex*>& hidden = diagram->hiddenFolders();
  for (std::size_t i = 0; i < hidden.size(); ++i) {
    qk::Vertex* folder = hidden[i];
    std::wstring name, path;
    std::vector<qk::Vertex*> vertices;
    std::vector<qk::Edge*> edges;
    getFullPath(folder, record->rootVertex, record->graph, name, path, vertices, edges);
    const long row = list->InsertItem(static_cast<long>(i), name);
    list->SetItem(row, 1, path);
    list->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(folder));
    const std::uint64_t files =
        checkedValue<filesy::Size>(store, folder->ownProperties(), PropertySchema::vertexSize).get();
    const std::uint64_t subfolders =
        checkedValue<filesy::SubtreeSize>(store, folder->ownProperties(), PropertySchema::vertexSubtreeSize).get();
    // The total is added up here: Size 100 and SubtreeSize 300 give 400 in column 2.
    list->SetItem(row, 2, formatSize(files + subfolders, 2));
    list->SetItem(row, 3, formatSize(files, 2));
    list->SetItem(row, 4, formatSize(subfolders, 2));
  }
}

void UnhideDialog::onOK(wxCommandEvent& event) {
  unhideSelected(false);
  event.Skip();
}

void UnhideDialog::onCancel(wxCommandEvent& event) {
  event.Skip();
}

void UnhideDialog::onUnhide(wxCommandEvent& event) {
  unhideSelected(true);
  event.Skip();
}

void UnhideDialog::onUnhideAll(wxCommandEvent& event) {
  if (diagram == nullptr) return;
  {
    wxWindowUpdateLocker frozen(this);
    DriveRecord* record = diagram->driveRecord();
    if (record != nullptr && record->graph != nullptr) {
      const GlobalData& store = diagram->host().globalData();
      std::lock_guard<std::recursive_mutex> lock(diagram->mutex());
      for (const auto& member : record->graph->vertexMap())
        checkedValue<Hidden>(store, member.first->ownProperties(), PropertySchema::vertexHidden).set(false);
    }
    list->DeleteAllItems();
  }
  // The lock and the update locker are both out of scope by now, so the rebuild runs without
  // either.
  rebuildDiagram();
  EndDialog(wxID_OK);
  event.Skip();
}

void UnhideDialog::unhideSelected(bool warn) {
  if (diagram == nullptr) return;
  // With nothing selected the diagram is not rebuilt; onOK passes false so that the dialog can
  // close without a box.
  if (list->GetSelectedItemCount() == 0) {
    if (warn)
      showMessageBox("Select the folders you want to unhide, please.", "Empty Selection",
                     wxOK | wxCANCEL | wxICON_INFORMATION, nullptr);
    return;
  }
  wxWindowUpdateLocker frozen(this);
  std::vector<long> rows;
  {
    const GlobalData& store = diagram->host().globalData();
    std::lock_guard<std::recursive_mutex> lock(diagram->mutex());
    for (long row = 0; row < list->GetItemCount(); ++row) {
      if (list->GetItemState(row, wxLIST_STATE_SELECTED) == 0) continue;
      auto* folder = reinterpret_cast<qk::Vertex*>(list->GetItemData(row));
      checkedValue<Hidden>(store, folder->ownProperties(), PropertySchema::vertexHidden).set(false);
      rows.push_back(row);
    }
  }
  rebuildDiagram();
  // Last row first, because each deletion moves the later rows up: with rows 1 and 3 chosen,
  // deleting 1 first would leave the other at 2.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) list->DeleteItem(*row);
  list->Update();
}

// With its present limits the canvas shows what they admit of the unhidden folders and
// renews its hidden list.
void UnhideDialog::rebuildDiagram() {
  diagram->buildSubgraph(-1, -1, -1);
  diagram->Refresh();
}
