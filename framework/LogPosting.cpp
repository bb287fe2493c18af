/*
 * Carries log lines from any thread to the output window as queued events, so callers don't touch
 * the window's contents themselves. The posters all go through queueLine, which looks up the main
 * frame and queues the event under one lock. Its result matters to logLine alone, which retries
 * while no frame exists yet and turns to standard error once the frame is gone.
 */
#include "framework/LogPosting.h"

#include <atomic>
#include <chrono>
#include <cstdio>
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

// Atomic because the replacement may be set on one thread while another is waiting in logLine.
std::atomic<void (*)()> lineWait{nullptr};

void waitForFrame() {
  if (auto wait = lineWait.load()) return wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The line as plain text: markup left out, the special characters' entities decoded.
wxString plainText(const wxString& html) {
  wxString out;
  bool inTag = false;
  for (wxUniChar c : html) {
    if (c == '<') {
      inTag = true;
    } else if (c == '>') {
      inTag = false;
    } else if (!inTag) {
      out += c;
    }
  }
  // "&amp;" must be decoded last. The escaped form of the literal text "&lt;" is "&amp;lt;";
  // decoding the ampersand first would produce "&lt;" and then wrongly "<".
  out.Replace("&lt;", "<");
  out.Replace("&gt;", ">");
  out.Replace("&quot;", "\"");
  out.Replace("&amp;", "&");
  return out;
}

// yes means that there is nothing to retry. It also covers lines dropped because the window is
// missing or closing, or because another frame has taken over.
enum class Queued { yes, noFrameYet, frameGone };

// Queues the line to the window of the application's main frame (or of `only`, when given,
// as long as it is still the main frame).
Queued queueLine(wxEventType type, const wxString& text, MainFrame* only) {
  // Held until the event is queued, so the frame's destructor can't clear the pointers and go on
  // to tear down the window between the check and wxQueueEvent.
  std::lock_guard<std::mutex> lock(logTargetMutex());
  Application* app = Application::get();
  MainFrame* frame = app != nullptr ? app->mainFrame.load() : nullptr;
  if (frame == nullptr) return app != nullptr && app->mainFrameGone ? Queued::frameGone : Queued::noFrameYet;
  if (only != nullptr && only != frame) return Queued::yes;
  OutputWindow* window = frame->outputWindow;
  if (window != nullptr && !window->closing) {
    auto* event = new wxCommandEvent(type, 0);
    event->SetString(text.Clone());  // the event crosses threads: no shared string data
    // The queue takes ownership of the event, so it isn't deleted here.
    wxQueueEvent(window, event);
  }
  return Queued::yes;
}

}  // namespace

// A function-local static is built on first use, in a thread-safe way, so the lock is ready
// however early the first line is posted.
std::mutex& logTargetMutex() {
  static std::mutex mutex;
  return mutex;
}

void logLine(const wxString& text) {
  for (int wait = 0;; ++wait) {
    const Queued queued = queueLine(EVT_LOG_LINE, text, nullptr);
    if (queued == Queued::yes) return;
    if (queued == Queued::frameGone) {
      std::fputs((plainText(text) + "\n").utf8_str(), stderr);
      return;
    }
    // Gives up after the eleventh attempt: waits follow attempts 0 to 9, which makes ten waits,
    // and then the line is dropped. No lock is held while waiting, so the frame can be set up
    // meanwhile.
    if (wait == 10) return;
    waitForFrame();
  }
}

void setLogLineWaitForTests(void (*wait)()) {
  lineWait = wait;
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
