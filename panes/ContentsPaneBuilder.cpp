/*
 * Gives the contents pane's lists their way into the running application. Installing only stores a
 * builder; each time that builder runs it first publishes the host in listServices() and then
 * creates the pane, so the host is in place before the pane's constructor starts. Without an
 * application it returns null and publishes nothing.
 */
#include "panes/ContentsPaneBuilder.h"

#include "app/DiagramAdapters.h"
#include "app/Kestrix.h"
#include "app/PaneBuilders.h"
#include "diagram/DiagramHost.h"
#include "framework/MainFrame.h"
#include "panes/ContentsPane.h"
#include "panes/ListServices.h"

namespace {

// The running application as the lists see it. Built only while Kestrix::get() answers.
class ApplicationListHost : public DiagramHost {
 public:
  explicit ApplicationListHost(Kestrix& application) : application_(application) {}
  Settings& settings() override { return application_.settings; }
  GlobalData& globalData() override { return application_.globalData; }
  MainFrame* mainFrame() override { return application_.mainFrame.load(); }
  // The event is owned here from the call on: the frame's queue takes it over, or it is deleted
  // when there is no frame, so the caller must not use it again.
  void queueEvent(wxEvent* event) override {
    if (MainFrame* frame = mainFrame()) {
      wxQueueEvent(frame, event);
    } else {
      delete event;
    }
  }
  void autoFadingNow(wxCommandEvent&) override {}
  void valuesChanged() override { KestrixDiagramHost::instance().valuesChanged(); }
  void logVerbose(const wxString& text) override {
    if (MainFrame* frame = mainFrame()) frame->logVerbose(text);
  }

 private:
  Kestrix& application_;
};

}  // namespace

void installContentsPaneBuilder() {
  paneBuilders().contents = [](wxWindow* parent) -> SelectionPaneLink* {
    Kestrix* application = Kestrix::get();
    if (application == nullptr) return nullptr;
    static ApplicationListHost host(*application);
    listServices().host = &host;
    return new ContentsPane(parent);
  };
}
