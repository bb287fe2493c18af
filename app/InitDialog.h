#pragma once
// InitDialog: the small borderless window that shows start-up's progress (three text lines
// and a gauge). Worker threads reach it only through the queued events of postText1,
// postText2 and postProgress; everything else runs on the main thread.
#include <functional>

#include <wx/dialog.h>

#include "disk/LoadingDialog.h"

class wxGauge;
class wxStaticText;

wxDECLARE_EVENT(EVT_INIT_PROGRESS, wxCommandEvent);
wxDECLARE_EVENT(EVT_INIT_TEXT1, wxCommandEvent);
wxDECLARE_EVENT(EVT_INIT_TEXT2, wxCommandEvent);

// Test seam: called with the line's number (1 or 2) and its new text whenever a text line of a
// loading dialog changes (null removes it).
void setInitDialogTextHookForTests(std::function<void(int line, const wxString& text)> hook);

// A loading or exit dialog's gauge (range 200, horizontal, smooth, named "gauge"): 200 x 6
// dialog units, but no wider than `room` pixels, as the toolkit's fonts make dialog units
// wider than the dialogs' fixed pixel sizes allow.
wxGauge* newDialogGauge(wxWindow* dialog, int room);

// Sets the gauge: a negative value pulses it, any other value sets it (at most to its range).
void setGaugeProgress(wxGauge* gauge, int value);

class InitDialog : public wxDialog, public LoadingDialog {
 public:
  InitDialog();

  void setText1(const std::wstring& text) override;
  void setText2(const std::wstring& text) override;
  void setGaugeRange(int range) override;
  void setGaugeValue(int value) override;
  void update() override;
  void processPendingEvents() override;
  void postText1(const std::wstring& text) override;
  void postText2(const std::wstring& text) override;
  void postProgress(int value) override;

  wxStaticText* line1 = nullptr;
  wxStaticText* line2 = nullptr;
  wxStaticText* line3 = nullptr;
  wxGauge* gauge = nullptr;

 private:
  void onProgress(wxCommandEvent& event);
  void onText1(wxCommandEvent& event);
  void onText2(wxCommandEvent& event);
  void showText(wxStaticText* line, const wxString& text);

  wxDECLARE_EVENT_TABLE();
};
