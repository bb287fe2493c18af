#pragma once
// The benchmarks' application host: a settings record and the disk store they build, no main
// window; and a wall-clock timer of one piece of work.
#include <chrono>
#include <functional>

#include "diagram/DiagramHost.h"
#include "disk/GlobalData.h"
#include "disk/KestrixFormalProperties.h"
#include "disk/Settings.h"

class BenchHost : public DiagramHost {
 public:
  Settings& settings() override { return settings_; }
  GlobalData& globalData() override { return *data; }
  MainFrame* mainFrame() override { return nullptr; }
  void queueEvent(wxEvent* event) override { delete event; }
  void autoFadingNow(wxCommandEvent&) override {}
  void logVerbose(const wxString&) override {}
  // No page is the system drive's, so no update scan starts on the host's folders.
  wxString systemDrive() override { return "Z:"; }
  // Makes the store this host's, with the host's settings and its property sets registered.
  void attach(GlobalData& store) {
    data = &store;
    store.settings = &settings_;
    PropertySchema& schema = store.schema();
    for (KestrixFormalProperties** set :
         {&schema.vertexProperties, &schema.edgeProperties, &schema.graphProperties, &schema.graphVertexProperties,
          &schema.graphEdgeProperties, &schema.vertexViewProperties, &schema.edgeViewProperties})
      *set = new KestrixFormalProperties;
    store.registerProperties();
  }

  Settings settings_;
  GlobalData* data = nullptr;
};

// Seconds the work took.
inline double secondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
