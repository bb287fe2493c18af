// Printing the diagram: one page through the toolkit's PostScript printer, the print form of the
// picture, the scale against the margins, and the preview frame's stored size.
#include <wx/dcmemory.h>
#include <wx/generic/printps.h>
#include <wx/print.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DiagramFixture.h"
#include "diagram/DiskGraphPrintout.h"
#include "diagram/PrintPreviewFrame.h"
#include "framework/Application.h"
#include "graphview/FileSyIconView.h"

namespace {

// The program's application object while it is needed (the test program runs a plain one);
// the plain one is back after the object is gone (the toolkit's destructor clears the instance).
class ScopedApplication {
 public:
  ScopedApplication() : app_(new Values) { wxApp::SetInstance(app_.get()); }
  ~ScopedApplication() {
    app_.reset();
    wxApp::SetInstance(previous_);
  }
  Application& operator*() { return *app_; }

 private:
  struct Values : Application {
    wxString getAppName() const override { return "Kestrix"; }
  };
  wxAppConsole* previous_ = wxApp::GetInstance();
  std::unique_ptr<Values> app_;
};

// A canvas that notes the scale and where the diagram's top-left lands when it is printed.

class ObservedCanvas : public DiskGraphView {
 public:
  using DiskGraphView::DiskGraphView;
  void drawOnDC(wxDC& dc) override {
    dc.GetUserScale(&scale, &scaleY);
    box = renderer()->getBoundingRectangle();
    topLeft = wxPoint(dc.LogicalToDeviceX(box.left), dc.LogicalToDeviceY(box.top));
    page = dc.GetSize();
    ++draws;
    DiskGraphView::drawOnDC(dc);
  }
  double scale = 0, scaleY = 0;
  qk::Rectangle box{};
  wxPoint topLeft;
  wxSize page;  // the context's size in device units
  int draws = 0;
};

// Page 1 printed into the file.
wxPrintDialogData pageOneToFile(const std::string& file) {
  wxPrintData data;
  data.SetPrintMode(wxPRINT_MODE_FILE);
  data.SetFilename(file);
  wxPrintDialogData dialogData(data);
  dialogData.SetFromPage(1);
  dialogData.SetToPage(1);
  return dialogData;
}

class PrintTest : public DiagramTest {
 protected:
  ObservedCanvas& observed(int folders) {
    for (int i = 0; i < folders; ++i) folder(L"f" + std::to_wstring(i), MB * (10 + i));
    computeSizes();
    auto* view = new ObservedCanvas(host_, &record_, 2, folders, 0, frame_);
    canvas_.reset(view);
    view->placement().arrange(false);
    return *view;
  }
};

TEST_F(PrintTest, OnePageWithPrintIconsCaptionAndNoOverlay) {
  folder(L"a", 500 * MB);
  folder(L"b", 300 * MB);
  DiskGraphView& shown = canvas(2, 5, 0);
  const std::string file = wxTestRoot() + "/page.ps";
  wxPrintDialogData dialogData = pageOneToFile(file);
  wxPostScriptPrinter printer(&dialogData);
  DiskGraphPrintout printout(shown);
  EXPECT_FALSE(printout.HasPage(2));
  ASSERT_TRUE(printer.Print(nullptr, &printout, false));
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::size_t pages = 0;
  for (std::size_t at = text.str().find("%%Page: "); at != std::string::npos; at = text.str().find("%%Page: ", at + 1))
    ++pages;
  EXPECT_EQ(pages, 1u);
  EXPECT_NE(text.str().find("(Brelvox Kestrix )"), std::string::npos);
  EXPECT_EQ(text.str().find("Recycle Bin"), std::string::npos);
  // The print icons were drawn: they are loaded at their first draw.
  auto* icon = dynamic_cast<filesy::FileSyIconView*>(shown.renderer()->vertexView(folder(L"a")));
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(icon->printIcon(), nullptr);
  EXPECT_NE(icon->printIcon()->implementation(), nullptr);
}

struct ScaleCase {
  int printerPpi;
  int folders;
  bool shrunk;
};

class ScaleTest : public PrintTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaleTest, NeverLargerThanOnScreenAndWithinTheMargins) {
  ObservedCanvas& view = observed(GetParam().folders);
  const int ppi = GetParam().printerPpi;
  const int side = 4 * ppi;  // a 4-inch square sheet
  wxBitmap sheet(side, side, 24);
  wxMemoryDC dc(sheet);
  DiskGraphPrintout printout(view);
  printout.SetDC(&dc);
  printout.SetPPIScreen(96, 96);
  printout.SetPPIPrinter(ppi, ppi);
  printout.SetPageSizePixels(side, side);
  printout.SetPaperRectPixels(wxRect(0, 0, side, side));
  printout.SetPageSizeMM(102, 102);
  ASSERT_TRUE(printout.OnPrintPage(1));
  const double ratio = ppi / 96.0;
  const qk::Rectangle box = view.box;
  const int margin = 15 * side / 102;  // 15 mm in pixels
  // The caption's line at the margins' top-left, at screen size, and the diagram below it,
  // clear of the caption's text.
  dc.SetUserScale(ratio, ratio);
  dc.SetFont(DiskGraphPrintout::captionFont());
  ASSERT_LT(dc.GetCharHeight(), DiskGraphPrintout::captionSpace);
  const double below = margin + DiskGraphPrintout::captionSpace * ratio;
  EXPECT_NEAR(view.topLeft.x, margin, ratio + 1);
  EXPECT_NEAR(view.topLeft.y, below, ratio + 1);
  EXPECT_LE((box.bottom - box.top) * view.scale, (side - margin - below) * 1.02);
  if (GetParam().shrunk) {
    EXPECT_LT(view.scale, ratio);
    EXPECT_LE((box.right - box.left) * view.scale, (side - 2 * margin) * 1.02);
  } else {
    EXPECT_DOUBLE_EQ(view.scale, ratio);
  }
  EXPECT_DOUBLE_EQ(view.scale, view.scaleY);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, ScaleTest,
                         ::testing::Values(ScaleCase{96, 1, false}, ScaleCase{600, 1, false}, ScaleCase{96, 60, true},
                                           ScaleCase{600, 60, true}));

// The preview shows the page as it is printed: with the same page set-up, the diagram's
// scale and its top-left corner, each measured against the page, agree between the preview's
// picture and a print to a file.
TEST_F(PrintTest, ThePreviewShowsThePageAsPrinted) {
  for (const int folders : {3, 60}) {
    SCOPED_TRACE(folders);
    ObservedCanvas& view = observed(folders);
    const std::string file = wxTestRoot() + "/page" + std::to_string(folders) + ".ps";
    wxPrintDialogData dialogData = pageOneToFile(file);
    wxPostScriptPrinter printer(&dialogData);
    DiskGraphPrintout printed(view);
    ASSERT_TRUE(printer.Print(nullptr, &printed, false));
    ASSERT_EQ(view.draws, 1);
    const double printedScale = view.scale / view.page.x;
    const wxRealPoint printedCorner(double(view.topLeft.x) / view.page.x, double(view.topLeft.y) / view.page.y);
    EXPECT_TRUE(std::filesystem::exists(file));

    // The preview draws its page into its window's canvas.
    view.draws = 0;
    auto* preview = new wxPrintPreview(new DiskGraphPrintout(view), nullptr, &dialogData);
    ASSERT_TRUE(preview->IsOk());
    auto* window = new wxPreviewFrame(preview, frame_, "preview", wxDefaultPosition, wxSize(600, 800));
    window->Initialize();
    ASSERT_TRUE(preview->RenderPage(1));
    EXPECT_GE(view.draws, 1);
    // A page is some hundred pixels wide in the preview: a pixel's rounding is allowed.
    EXPECT_NEAR(view.scale / view.page.x, printedScale, printedScale * 0.01);
    EXPECT_NEAR(double(view.topLeft.x) / view.page.x, printedCorner.x, 2.0 / view.page.x);
    EXPECT_NEAR(double(view.topLeft.y) / view.page.y, printedCorner.y, 2.0 / view.page.y);
    window->Close(true);  // the frame's close handler frees what it made (its window disabler)
    pumpEvents();
  }
}

TEST_F(PrintTest, EmptyDiagramPrintsWithoutDividingByZero) {
  DiskGraphView& view = canvas(2, 5, 0);
  wxBitmap sheet(200, 200, 24);
  wxMemoryDC dc(sheet);
  DiskGraphPrintout printout(view);
  printout.SetDC(&dc);
  printout.SetPPIScreen(96, 96);
  printout.SetPPIPrinter(96, 96);
  printout.SetPageSizePixels(200, 200);
  printout.SetPaperRectPixels(wxRect(0, 0, 200, 200));
  printout.SetPageSizeMM(53, 53);
  EXPECT_TRUE(printout.OnPrintPage(1));
  printout.SetDC(nullptr);
  EXPECT_FALSE(printout.OnPrintPage(1));
}

TEST_F(PrintTest, ClosingThePreviewStoresItsSizeAndState) {
  DiskGraphView& view = canvas(2, 5, 0);
  wxPrintDialogData dialogData;
  auto* preview = new wxPrintPreview(new DiskGraphPrintout(view), new DiskGraphPrintout(view), &dialogData);
  auto* frame = new QelPrintPreviewFrame(preview, frame_, "Brelvox Kestrix Print Preview", wxDefaultPosition,
                                         wxSize(500, 400), wxDEFAULT_FRAME_STYLE);
  frame->Initialize();
  frame->Show();
  frame->Maximize(true);
  for (int i = 0; i < 20 && !frame->IsMaximized(); ++i) {
    pumpEvents();
    wxMilliSleep(20);
  }
  // Without a window manager (a bare X server) a frame cannot be maximised; the stored flag
  // then follows the frame as it is.
  const bool maximized = frame->IsMaximized();
  const wxSize size = frame->GetSize();
  {
    ScopedApplication scoped;
    Application& app = *scoped;
    frame->Close(true);
    EXPECT_EQ(app.printPreviewMaximized, maximized ? 1 : 0);
    EXPECT_EQ(app.printPreviewW, size.x);
    EXPECT_EQ(app.printPreviewH, size.y);
  }
  pumpEvents();
}

}  // namespace
