#pragma once
// DeletionProgressDialog: the small window that shows how far a deletion of many folders has
// come. The deleter sets the gauge's range to the number of items and its value before each
// item; the text stays empty.
#include <wx/dialog.h>

class wxGauge;
class wxStaticText;

class DeletionProgressDialog : public wxDialog {
 public:
  explicit DeletionProgressDialog(wxWindow* parent);

  wxGauge* gauge = nullptr;
  wxStaticText* text = nullptr;
};
