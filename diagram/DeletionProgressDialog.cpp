/*
 * Builds the dialog once in its constructor and exposes the gauge and text as public fields, so
 * the code that deletes moves the bar directly.
 */
#include "diagram/DeletionProgressDialog.h"

#include <wx/gauge.h>
#include <wx/stattext.h>

#include "framework/DialogControls.h"


namespace {
// Simple border, close box and the tiny-caption bit.
constexpr long kDialogStyle = 0x2001080;
}  // namespace

DeletionProgressDialog::DeletionProgressDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Deleting...", wxDefaultPosition, wxSize(450, 120), kDialogStyle,
               "DeletionProgressDialog") {
  text = newProgressLine(this);
  // The range of 200 is only a starting value; removeSelected replaces it with its folder count.
  gauge = new wxGauge(this, wxID_ANY, 200, wxDefaultPosition, ConvertDialogToPixels(wxSize(200, 6)),
                      wxGA_HORIZONTAL | wxGA_SMOOTH, wxDefaultValidator, "gauge");
  gauge->SetValue(0);
  layOutProgressDialog(*this, {text}, gauge, nullptr, false);
}
