#include "diagram/DeletionProgressDialog.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "resources/Art.h"

namespace {
// Simple border, close box and the tiny-caption bit.
constexpr long kDialogStyle = 0x2001080;
}  // namespace

DeletionProgressDialog::DeletionProgressDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Deleting...", wxDefaultPosition, wxSize(450, 120), kDialogStyle,
               "DeletionProgressDialog") {
  auto* icon = new wxStaticBitmap(this, wxID_ANY, artBitmap("AppIcon", wxSize(48, 48)), wxDefaultPosition,
                                  wxDefaultSize, 0, "staticBitmap");
  text = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxSize(200, -1), wxST_NO_AUTORESIZE,
                          "staticText");
  gauge = new wxGauge(this, wxID_ANY, 200, wxDefaultPosition, ConvertDialogToPixels(wxSize(200, 6)),
                      wxGA_HORIZONTAL | wxGA_SMOOTH, wxDefaultValidator, "gauge");
  gauge->SetValue(0);
  auto* iconColumn = new wxBoxSizer(wxVERTICAL);
  iconColumn->AddSpacer(10);
  iconColumn->Add(icon);
  auto* textColumn = new wxBoxSizer(wxVERTICAL);
  textColumn->AddSpacer(10);
  textColumn->Add(text, 0, wxEXPAND);
  textColumn->AddSpacer(2);
  textColumn->Add(gauge);
  textColumn->AddSpacer(5);
  auto* main = new wxBoxSizer(wxHORIZONTAL);
  main->AddSpacer(10);
  main->Add(iconColumn);
  main->AddSpacer(15);
  main->Add(textColumn);
  main->AddSpacer(10);
  SetSizer(main);
}
