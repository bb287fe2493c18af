#pragma once
// Helpers of the search windows' tests: the application object, a main frame whose log lines
// are recorded, captured message boxes, and a modal-dialog hook that plays the user.
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>

#include "framework/Application.h"
#include "framework/LogPosting.h"
#include "framework/MainFrame.h"
#include "framework/MessageBox.h"
#include "framework/OutputWindow.h"
#include "support/GuiTestMain.h"

class SearchTestApplication : public Application {
 public:
  wxString getAppName() const override { return "KestrixSearchTest"; }
};


// A main frame registered as the application's, recording the log lines that reach it.
class LogFrame {
 public:
  LogFrame() {
    frame = new MainFrame("Kestrix", wxDefaultPosition, wxSize(900, 600));
    Application::get()->mainFrame = frame;
    for (const auto& type : {EVT_LOG_LINE, EVT_LOG_BROWN_LINE})
      frame->outputWindow->Bind(type, [this](wxCommandEvent& event) {
        const bool brown = event.GetEventType() == EVT_LOG_BROWN_LINE;
        lines.push_back((brown ? L"brown " : L"") + event.GetString().ToStdWstring());
        event.Skip();
      });
  }
  ~LogFrame() {
    pumpEvents();
    delete frame;
  }
  std::size_t count(const std::wstring& line) const {
    std::size_t n = 0;
    for (const std::wstring& text : lines) n += text == line ? 1 : 0;
    return n;
  }
  MainFrame* frame;
  std::vector<std::wstring> lines;
};

// Records every message box as "caption: text" and answers with `answer` (wxOK, wxYES, wxNO).
class BoxCapture {
 public:
  BoxCapture() {
    setMessageBoxHook([this](const wxString& text, const wxString& caption, long, wxWindow*) {
      boxes.push_back(caption.ToStdWstring() + L": " + text.ToStdWstring());
      if (onBox) onBox();
      return answer;
    });
  }
  ~BoxCapture() { setMessageBoxHook(nullptr); }
  std::vector<std::wstring> boxes;
  int answer = wxOK;
  std::function<void()> onBox;  // runs inside the box, before it answers
};

// Plays the user of every modal dialog of type D shown while it exists: `play` runs once the
// dialog's loop has started and ends it (a button, a close).
template <class D>
class ModalPlayer : public wxModalDialogHook {
 public:
  explicit ModalPlayer(std::function<void(D&)> play) : play_(std::move(play)) { Register(); }
  ~ModalPlayer() override { Unregister(); }

 protected:
  int Enter(wxDialog* dialog) override {
    if (auto* typed = dynamic_cast<D*>(dialog)) typed->CallAfter([this, typed] { play_(*typed); });
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

 private:
  std::function<void(D&)> play_;
};

// Presses the dialog's button with that id as a click does.
inline void pressButton(wxDialog& dialog, int id) {
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(dialog.FindWindow(id));
  dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(click);
}
