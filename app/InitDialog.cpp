/*
 * Shows start-up progress by two routes that end in the same setters. The main thread calls
 * setText1, setText2 and setGaugeValue directly; the post methods wrap their value in an event,
 * which the event table hands to the matching handler once the main thread processes events. While
 * start-up keeps the main loop from running, queued changes appear only when processPendingEvents
 * or another yield lets them through.
 */
#include "app/InitDialog.h"

#include <algorithm>
#include <utility>

#include <wx/app.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "framework/DialogControls.h"


wxDEFINE_EVENT(EVT_INIT_PROGRESS, wxCommandEvent);
wxDEFINE_EVENT(EVT_INIT_TEXT1, wxCommandEvent);
wxDEFINE_EVENT(EVT_INIT_TEXT2, wxCommandEvent);

wxBEGIN_EVENT_TABLE(InitDialog, wxDialog)
  EVT_COMMAND(wxID_ANY, EVT_INIT_PROGRESS, InitDialog::onProgress)
  EVT_COMMAND(wxID_ANY, EVT_INIT_TEXT1, InitDialog::onText1)
  EVT_COMMAND(wxID_ANY, EVT_INIT_TEXT2, InitDialog::onText2)
wxEND_EVENT_TABLE()

namespace {

// Simple border, stay on top and the tiny-caption bit: no caption bar, no system menu.
constexpr long kDialogStyle = 0x2008080;
constexpr int kWidth = 450;

// A static inside a function exists from its first use, whatever the order in which files are
// initialised; it starts empty, which means no hook.
std::function<void(int, const wxString&)>& textHook() {
  static std::function<void(int, const wxString&)> hook;
  return hook;
}

// QueueEvent may be called from other threads and takes ownership of the event, so it must be on
// the heap and is not deleted here.
void queue(wxEvtHandler* target, wxEventType type, const wxString& text, int value) {
  auto* event = new wxCommandEvent(type);
  event->SetString(text);
  event->SetInt(value);
  target->QueueEvent(event);
}

}  // namespace

void setInitDialogTextHookForTests(std::function<void(int line, const wxString& text)> hook) {
  textHook() = std::move(hook);
}

wxGauge* newDialogGauge(wxWindow* dialog, int room) {
  wxSize size = dialog->ConvertDialogToPixels(wxSize(200, 6));
  // With a room of 367 pixels, a converted width of 400 becomes 367, while 300 stays 300.
  size.x = std::min(size.x, room);
  return new wxGauge(dialog, wxID_ANY, 200, wxDefaultPosition, size, wxGA_HORIZONTAL | wxGA_SMOOTH,
                     wxDefaultValidator, "gauge");
}

void setGaugeProgress(wxGauge* gauge, int value) {
  if (value < 0) {
    gauge->Pulse();
  } else {
    // The toolkit refuses a value beyond the range (an assertion), where a native gauge
    // stops at its end.
    gauge->SetValue(std::min(value, gauge->GetRange()));
  }
}

InitDialog::InitDialog()
    : wxDialog(nullptr, wxID_ANY, "Kestrix is loading...", wxDefaultPosition, wxSize(kWidth, 120), kDialogStyle,
               "InitDialog") {
  line1 = newProgressLine(this);
  line2 = newProgressLine(this, wxColour(80, 80, 80));
  line3 = newProgressLine(this, wxColour(140, 140, 140));
  // Leaves 450 - 10 - 48 - 15 - 10 = 367 pixels.
  gauge = newDialogGauge(this, kWidth - 10 - 48 - 15 - 10);  // beside the gaps and the icon
  layOutProgressDialog(*this, {line1, line2}, gauge, line3, false);
}

void InitDialog::showText(wxStaticText* line, const wxString& text) {
  line->SetLabel(text);
  if (textHook()) textHook()(line == line1 ? 1 : 2, text);
}

void InitDialog::setText1(const std::wstring& text) {
  showText(line1, text);
}

void InitDialog::setText2(const std::wstring& text) {
  showText(line2, text);
}

void InitDialog::setGaugeRange(int range) {
  gauge->SetRange(range);
}

void InitDialog::setGaugeValue(int value) {
  // A negative value becomes 0 here, so a direct call never pulses the gauge; postProgress(-1)
  // does.
  setGaugeProgress(gauge, value < 0 ? 0 : value);
}

void InitDialog::update() {
  Update();
}

void InitDialog::processPendingEvents() {
  // Passing true makes a nested call return quietly instead of raising an assertion when a yield
  // is already running.
  wxTheApp->Yield(true);
}

void InitDialog::postText1(const std::wstring& text) {
  queue(this, EVT_INIT_TEXT1, text, 0);
}

void InitDialog::postText2(const std::wstring& text) {
  queue(this, EVT_INIT_TEXT2, text, 0);
}

void InitDialog::postProgress(int value) {
  queue(this, EVT_INIT_PROGRESS, "", value);
}

void InitDialog::onProgress(wxCommandEvent& event) {
  setGaugeProgress(gauge, event.GetInt());
}

void InitDialog::onText1(wxCommandEvent& event) {
  showText(line1, event.GetString());
}

void InitDialog::onText2(wxCommandEvent& event) {
  showText(line2, event.GetString());
}
