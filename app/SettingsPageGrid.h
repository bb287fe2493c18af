#pragma once
// A page of the settings dialog: the toolkit's property-grid manager, laid out the first time
// at its real size. The toolkit's manager builds its description box at its first resize with
// a width it does not know yet (a negative one), which GTK refuses with a critical on standard
// error; here the size is known before that first build.
#include <wx/propgrid/manager.h>

class SettingsPageGrid : public wxPropertyGridManager {
 public:
  SettingsPageGrid(wxWindow* parent, const wxSize& size, long style)
      : wxPropertyGridManager(parent, wxID_ANY, wxDefaultPosition, size, style, "wxPropertyGridManager") {
    Bind(wxEVT_SIZE, &SettingsPageGrid::onSize, this);
  }

 private:
  // Runs before the manager's own size handler, which then only lays out.
  void onSize(wxSizeEvent& event) {
    if (!controlsBuilt_) {
      controlsBuilt_ = true;
      GetClientSize(&m_width, &m_height);
      RecreateControls();
    }
    event.Skip();
  }

  bool controlsBuilt_ = false;
};
