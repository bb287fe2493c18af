/*
 * Creates controls with fixed styles and window names, and arranges the ones a progress dialog has
 * already made. The controls belong to the parent window they are given, as usual in wxWidgets, so
 * callers do not delete them. layOutProgressDialog makes only the icon itself; the lines and the
 * gauge come from the caller and must be children of the dialog.
 */
#include "framework/DialogControls.h"

#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "resources/Art.h"

wxStaticText* newLabel(wxWindow* parent, const wxString& text) {
  return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
}

wxCheckBox* newCheckBox(wxWindow* parent, const wxString& text, bool value) {
  auto* box = new wxCheckBox(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
  box->SetValue(value);
  return box;
}

wxDatePickerCtrl* newDatePicker(wxWindow* parent) {
  // wxDP_ALLOWNONE is needed for the empty value set below; without it the picker must hold a
  // valid date.
  auto* picker = new wxDatePickerCtrl(parent, wxID_ANY, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                      wxDP_DROPDOWN | wxDP_SHOWCENTURY | wxDP_ALLOWNONE, wxDefaultValidator,
                                      "datectrl");
  picker->SetRange(wxDateTime(1, wxDateTime::Jan, 1980), wxDefaultDateTime);
  picker->SetValue(wxDefaultDateTime);
  return picker;
}

wxStaticText* newProgressLine(wxWindow* parent, const wxColour& colour, long extraStyle) {
  auto* line = new wxStaticText(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(200, -1),
                                wxST_NO_AUTORESIZE | extraStyle, "staticText");
  if (colour.IsOk()) line->SetForegroundColour(colour);
  return line;
}

void layOutProgressDialog(wxDialog& dialog, const std::vector<wxWindow*>& aboveGauge, wxGauge* gauge,
                          wxWindow* belowGauge, bool stretchText) {
  auto* icon = new wxStaticBitmap(&dialog, wxID_ANY, artBitmap("AppIcon", wxSize(48, 48)), wxDefaultPosition,
                                  wxDefaultSize, 0, "staticBitmap");
  auto* iconColumn = new wxBoxSizer(wxVERTICAL);
  iconColumn->AddSpacer(10);
  iconColumn->Add(icon);
  auto* textColumn = new wxBoxSizer(wxVERTICAL);
  textColumn->AddSpacer(10);
  for (wxWindow* line : aboveGauge) textColumn->Add(line, 0, wxEXPAND);
  textColumn->AddSpacer(2);
  textColumn->Add(gauge);
  textColumn->AddSpacer(5);
  // Without a line below the gauge its 2-pixel gap is dropped too, leaving 5 pixels under the
  // gauge.
  if (belowGauge != nullptr) {
    textColumn->Add(belowGauge, 0, wxEXPAND);
    textColumn->AddSpacer(2);
  }
  auto* main = new wxBoxSizer(wxHORIZONTAL);
  main->AddSpacer(10);
  main->Add(iconColumn);
  main->AddSpacer(15);
  main->Add(textColumn, stretchText ? 1 : 0);
  main->AddSpacer(10);
  // The dialog owns the nested sizers from here on. Nothing is fitted, so sizing the dialog is
  // left to the caller.
  dialog.SetSizer(main);
}
