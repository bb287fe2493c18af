#pragma once
// A page of the settings dialog: the toolkit's property-grid manager, laid out the first time
// at its real size. The toolkit's manager builds its description box at its first resize with
// a width it does not know yet (a negative one), which GTK refuses with a critical on standard
// error; here the size is known before that first build, and the description box gets the
// toolkit's usual share of it (the bottom 100 pixels; the grid the rest).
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
      // With a known height and no splitter yet, the manager would put its splitter at the top
      // and leave the grid one row (too low for its scroll bar); the splitter is placed here.
      m_nextDescBoxSize = kDescriptionBoxHeight - m_splitterHeight;
      RecreateControls();
    }
    event.Skip();
  }

  static constexpr int kDescriptionBoxHeight = 100;
  bool controlsBuilt_ = false;
};
