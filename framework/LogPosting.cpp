#include "framework/LogPosting.h"

#include <chrono>
#include <thread>

#include "framework/Application.h"
#include "framework/MainFrame.h"
#include "framework/OutputWindow.h"
#include "framework/TextConversion.h"

wxDEFINE_EVENT(EVT_LOG_CLEAR, wxCommandEvent);
wxDEFINE_EVENT(EVT_LOG_LINE, wxCommandEvent);
wxDEFINE_EVENT(EVT_LOG_GRAY_LINE, wxCommandEvent);
wxDEFINE_EVENT(EVT_LOG_BROWN_LINE, wxCommandEvent);

namespace {

// Queues the line to the window of the application's main frame (or of `only`, when given,
// as long as it is still the main frame). False when there is no main frame yet.
bool queueLine(wxEventType type, const wxString& text, MainFrame* only) {
  std::lock_guard<std::mutex> lock(logTargetMutex());
  Application* app = Application::get();
  MainFrame* frame = app != nullptr ? app->mainFrame.load() : nullptr;
  if (frame == nullptr) return false;
  if (only != nullptr && only != frame) return true;
  OutputWindow* window = frame->outputWindow;
  if (window != nullptr && !window->closing) {
    auto* event = new wxCommandEvent(type, 0);
    event->SetString(text.Clone());  // the event crosses threads: no shared string data
    wxQueueEvent(window, event);
  }
  return true;
}

}  // namespace

std::mutex& logTargetMutex() {
  static std::mutex mutex;
  return mutex;
}

void logLine(const wxString& text) {
  for (int wait = 0; !queueLine(EVT_LOG_LINE, text, nullptr); ++wait) {
    if (wait == 10) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void logGrayLine(const wxString& text) {
  queueLine(EVT_LOG_GRAY_LINE, text, nullptr);
}

void logBrownLine(const wxString& text) {
  queueLine(EVT_LOG_BROWN_LINE, text, nullptr);
}

void postLogLine(MainFrame* frame, wxEventType type, const wxString& text) {
  queueLine(type, text, frame);
}

wxString htmlEscape(const wxString& text) { return wxString(htmlEscapeText(text.ToStdWstring())); }
