/*
 * Finds the content type of a file and lists the applications GIO has registered for that type.
 * The constructor fills the list box and ids_ in step, so a row's index is also the index of its
 * desktop entry id, and launch recreates the application from that id. OK starts the selected row
 * and then closes the dialog, even when the start failed.
 */
#include "panes/OpenWithDialog.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "framework/MessageBox.h"
#include "platform/drives/Paths.h"

namespace {

// GLib objects released with their owner.
struct AppInfoList {
  GList* list = nullptr;
  // Releases each application reference and then the list's nodes; a null list is simply an empty
  // one.
  ~AppInfoList() { g_list_free_full(list, g_object_unref); }
};

// Asks the file system first and falls back to a guess, so a file that cannot be queried still
// gets a type to look up.
std::string contentTypeOf(const std::string& hostPath) {
  GFile* file = g_file_new_for_path(hostPath.c_str());
  std::string type;
  GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr,
                                      nullptr);
  if (info != nullptr) {
    const char* found = g_file_info_get_content_type(info);
    // The text belongs to info, so it is copied before info is released.
    if (found != nullptr) type = found;
    g_object_unref(info);
  }
  g_object_unref(file);
  if (type.empty()) {
    // No file data is passed, so the guess rests on the name alone.
    gchar* guessed = g_content_type_guess(hostPath.c_str(), nullptr, 0, nullptr);
    type = guessed != nullptr ? guessed : "application/octet-stream";
    g_free(guessed);
  }
  return type;
}

}  // namespace

wxBEGIN_EVENT_TABLE(OpenWithDialog, wxDialog)
  EVT_BUTTON(wxID_OK, OpenWithDialog::onOk)
wxEND_EVENT_TABLE()

OpenWithDialog::OpenWithDialog(wxWindow* parent, const wxString& path)
    : wxDialog(parent, wxID_ANY, "Open With", wxDefaultPosition, wxSize(360, 320),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "OpenWithDialog"),
      hostPath_(toHostPath(path.ToStdWstring())) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Choose the program to open " + path + ":"), 0, wxALL, 8);
  list = new wxListBox(this, wxID_ANY);
  AppInfoList apps;
  apps.list = g_app_info_get_all_for_type(contentTypeOf(hostPath_).c_str());
  for (GList* item = apps.list; item != nullptr; item = item->next) {
    GAppInfo* app = G_APP_INFO(item->data);
    const char* id = g_app_info_get_id(app);
    // launch could not recreate an application without an id. Skipping it before both appends
    // keeps ids_ and the rows aligned.
    if (id == nullptr) continue;
    ids_.push_back(id);
    list->Append(wxString::FromUTF8(g_app_info_get_name(app)));
  }
  if (!ids_.empty()) list->SetSelection(0);
  sizer->Add(list, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
  sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  SetSizer(sizer);
}

std::vector<wxString> OpenWithDialog::applicationNames() const {
  std::vector<wxString> names;
  for (unsigned i = 0; i < list->GetCount(); ++i) names.push_back(list->GetString(i));
  return names;
}

bool OpenWithDialog::launch(int index, wxString& error) {
  // An index outside the list starts nothing and leaves error as it was.
  if (index < 0 || static_cast<std::size_t>(index) >= ids_.size()) return false;
  GDesktopAppInfo* app = g_desktop_app_info_new(ids_[static_cast<std::size_t>(index)].c_str());
  if (app == nullptr) {
    error = "The application is no longer installed.";
    return false;
  }
  GFile* file = g_file_new_for_path(hostPath_.c_str());
  // A one-node list on the stack: the launch only borrows it, so just the file itself is released
  // below.
  GList files{file, nullptr, nullptr};
  GError* failure = nullptr;
  const bool started = g_app_info_launch(G_APP_INFO(app), &files, nullptr, &failure) != FALSE;
  if (!started) {
    error = failure != nullptr ? wxString::FromUTF8(failure->message) : wxString("The application did not start.");
    if (failure != nullptr) g_error_free(failure);
  }
  g_object_unref(file);
  g_object_unref(app);
  return started;
}

void OpenWithDialog::onOk(wxCommandEvent&) {
  wxString error;
  const int chosen = list->GetSelection();
  // The box comes before EndModal because this dialog is its parent. With no row selected, OK only
  // closes the dialog.
  if (chosen != wxNOT_FOUND && !launch(chosen, error)) showMessageBox(error, "Error", wxOK | wxICON_ERROR, this);
  EndModal(wxID_OK);
}

void showOpenWithDialog(wxWindow* owner, const wxString& path) {
  OpenWithDialog dialog(owner, path);
  dialog.ShowModal();
}
