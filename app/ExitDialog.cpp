/*
 * Shows a gauge between equal gaps and moves it as EVT_EXIT_PROGRESS events arrive, so the closing
 * code needs to send only a number.
 */
#include "app/ExitDialog.h"

#include <wx/gauge.h>
#include <wx/sizer.h>

#include "app/InitDialog.h"

wxDEFINE_EVENT(EVT_EXIT_PROGRESS, wxCommandEvent);

wxBEGIN_EVENT_TABLE(ExitDialog, wxDialog)
  EVT_COMMAND(wxID_ANY, EVT_EXIT_PROGRESS, ExitDialog::onProgress)
wxEND_EVENT_TABLE()

ExitDialog::ExitDialog()
    : wxDialog(nullptr, wxID_ANY, "Exiting Kestrix...", wxDefaultPosition, wxSize(400, 80), 0x2008080,
               "ClosingQEL") {
  gauge = newDialogGauge(this, 400 - 2 * 20);  // between the side gaps
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddSpacer(20);
  row->Add(gauge);
  row->AddSpacer(20);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->AddSpacer(20);
  column->Add(row);
  column->AddSpacer(20);
  SetSizer(column);
}

void ExitDialog::onProgress(wxCommandEvent& event) {
  // The event's integer goes through unchanged: a negative one pulses, and 250 on a range of 200
  // shows 200.
  setGaugeProgress(gauge, event.GetInt());
}
