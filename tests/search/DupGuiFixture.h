#pragma once
// The windows of the duplicate search under the test's X server: a scanned fixture drive C
// (SearchStore) with a stand-in disk panel, a frame, the drive's diagram canvas over the
// diagram tests' fake application host, and screenshots into KESTRIX_SCREENSHOT_DIR.
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "SearchFixture.h"
#include "SearchWindowSupport.h"
#include "diagram/DiagramFixture.h"
#include "support/ScreenSettle.h"

class DupGuiTest : public ::testing::Test {
 protected:
  DupGuiTest() { frame = new wxFrame(nullptr, wxID_ANY, "Kestrix", wxPoint(0, 0), wxSize(900, 500)); }
  ~DupGuiTest() override {
    canvas_.reset();
    if (store) {
      store->record->diskPanel = nullptr;
      while (!store->record->updateScan.isIdle()) wxMilliSleep(1);
    }
    frame->Destroy();
    pumpEvents();
  }
  // Scans drive C over the fixture tree, its stand-in panel linked.
  void scan() {
    drives.mapDrives({{'C', ""}});
    store = std::make_unique<SearchStore>();
    store->record->diskPanel = &page;
    host.data = &store->data;
  }
  DiskGraphView& canvas() {
    if (!canvas_) canvas_ = std::make_unique<DiskGraphView>(host, store->record, 2, 5, 0, frame);
    return *canvas_;
  }
  std::uint64_t fullPathIndex() const { return store->data.schema().propertyIndex[PropertySchema::vertexFullPath]; }

  static const char* screenshotFolder() { return std::getenv("KESTRIX_SCREENSHOT_DIR"); }
  static void snap(const std::string& name) {
    EXPECT_TRUE(settleScreen());
    const std::string command = "import -window root " + std::string(screenshotFolder()) + "/" + name + ".png";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  DriveFixture drives;
  std::unique_ptr<SearchStore> store;
  StandInPanel page;
  FakeHost host;
  wxFrame* frame = nullptr;

 private:
  std::unique_ptr<DiskGraphView> canvas_;
};
