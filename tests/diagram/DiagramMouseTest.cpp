// The canvas under a real pointer: clicks after scrolling, Control-clicks, double clicks, the
// right button's single menu, and Select Path / Select Subtree.
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "DiagramFixture.h"
#include "support/ScreenSettle.h"

namespace {

int menusShown = 0;

// Collects the toolkit's log messages (assertions about the mouse capture among them).
class LogCollector : public wxLog {
 public:
  std::vector<std::string> lines;

 protected:
  void DoLogTextAtLevel(wxLogLevel, const wxString& text) override { lines.push_back(text.utf8_string()); }
};

class MouseTest : public DiagramTest {
 protected:
  // A drive with 30 folders below the root and two levels under "deep", in a window smaller than
  // the diagram.
  DiskGraphView& bigDrive() {
    for (int i = 0; i < 30; ++i) folder(L"f" + std::to_wstring(i), MB * (10 + i));
    folder(L"deep\\mid\\leaf", 900 * MB);
    folder(L"deep\\other", 800 * MB);
    frame_->SetClientSize(300, 240);
    frame_->Show();
    DiskGraphView& view = canvas(3, 40, 0);
    view.SetSize(frame_->GetClientSize());
    view.placement().arrange(false);
    settle();
    return view;
  }
  void settle() {
    ASSERT_TRUE(settleScreen());
  }
  // The folder's place on the screen in the canvas as now scrolled.
  wxPoint screenPoint(qk::Vertex* vertex) {
    const qk::Point place = canvas_->renderer()->vertexPosition(vertex);
    return canvas_->ClientToScreen(
        canvas_->CalcScrolledPosition(wxPoint(static_cast<int>(place.x), static_cast<int>(place.y))));
  }
  // Scrolls so that the folder lies inside the window, away from the top-left corner.
  void scrollTo(qk::Vertex* vertex) {
    const qk::Point place = canvas_->renderer()->vertexPosition(vertex);
    canvas_->Scroll(std::max(0, static_cast<int>(place.x) - 100) / 4, std::max(0, static_cast<int>(place.y) - 100) / 4);
    settle();
  }
  void click(qk::Vertex* vertex, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(screenPoint(vertex));
    settle();
    if (modifiers != wxMOD_NONE) mouse.KeyDown(WXK_CONTROL);
    mouse.MouseClick();
    if (modifiers != wxMOD_NONE) mouse.KeyUp(WXK_CONTROL);
    settle();
  }
  // The toolkit's double-click event at the folder's place (a simulated one forms a triple click
  // with the clicks of the test before it).
  void doubleClick(qk::Vertex* vertex) {
    wxMouseEvent event(wxEVT_LEFT_DCLICK);
    event.SetPosition(canvas_->ScreenToClient(screenPoint(vertex)));
    event.SetEventObject(canvas_.get());
    canvas_->GetEventHandler()->ProcessEvent(event);
    settle();
  }
  std::vector<qk::Vertex*> selected() {
    std::vector<qk::Vertex*> vertices;
    for (qk::ViewEntry* entry : canvas_->renderer()->selection().selectedVertices()) vertices.push_back(entry->vertex());
    return vertices;
  }
};

TEST_F(MouseTest, ClickAfterScrollingSelectsTheFolderUnderThePointerAndControlExtends) {
  DiskGraphView& view = bigDrive();
  qk::Vertex* first = folder(L"deep\\mid");
  qk::Vertex* second = folder(L"deep\\other");
  scrollTo(first);
  int x = 0, y = 0;
  view.GetViewStart(&x, &y);
  ASSERT_GT(x + y, 0) << "the diagram must be scrolled";
  LogCollector* collector = new LogCollector;
  wxLog* previous = wxLog::SetActiveTarget(collector);
  click(first);
  EXPECT_EQ(selected(), std::vector<qk::Vertex*>{first});
  click(second, wxMOD_CONTROL);
  EXPECT_EQ(selected(), (std::vector<qk::Vertex*>{first, second}));
  // A plain click elsewhere starts a new selection.
  click(folder(L"deep"));
  EXPECT_EQ(selected(), std::vector<qk::Vertex*>{folder(L"deep")});
  EXPECT_FALSE(view.HasCapture());
  wxLog::SetActiveTarget(previous);
  for (const std::string& line : collector->lines) EXPECT_EQ(line.find("apture"), std::string::npos) << line;
  delete collector;
}

TEST_F(MouseTest, DoubleClickExpandsCollapsesOrDoesNothing) {
  folder(L"shows\\child", 400 * MB);
  folder(L"lonely\\small", 1);
  qk::Vertex* lonely = folder(L"lonely", 500 * MB);
  frame_->SetClientSize(400, 300);
  frame_->Show();
  DiskGraphView& view = canvas(2, 1, 1);
  view.SetSize(frame_->GetClientSize());
  view.placement().arrange(false);
  settle();
  // A folder whose only child lies below the threshold: nothing.
  doubleClick(lonely);
  EXPECT_EQ(view.currentFolder(), lonely);
  EXPECT_EQ(shown(), (std::vector<std::wstring>{L"", L"lonely"}));
  // The root shows one child of two: expand (in incidence order, up to the width).
  doubleClick(record_.rootVertex);
  ASSERT_TRUE(view.subgraph()->containsVertex(folder(L"shows")));
  // A folder that shows its child collapses; one that does not expands.
  qk::Vertex* child = folder(L"shows\\child");
  const bool before = view.subgraph()->containsVertex(child);
  doubleClick(folder(L"shows"));
  EXPECT_NE(view.subgraph()->containsVertex(child), before);
  doubleClick(folder(L"shows"));
  EXPECT_EQ(view.subgraph()->containsVertex(child), before);
}

TEST_F(MouseTest, OneRightClickRaisesOneMenuForTheFolderUnderThePointer) {
  DiskGraphView& view = bigDrive();
  qk::Vertex* target = folder(L"deep\\mid");
  scrollTo(target);
  menusShown = 0;
  view.menus().setMenuChooser([](wxMenu& menu) {
    ++menusShown;
    return menu.FindItem(DiagramMenus::hideFolder) != nullptr ? int(DiagramMenus::hideFolder) : int(wxID_NONE);
  });
  wxUIActionSimulator mouse;
  mouse.MouseMove(screenPoint(target));
  settle();
  mouse.MouseClick(wxMOUSE_BTN_RIGHT);
  settle();
  view.menus().setMenuChooser(nullptr);
  EXPECT_EQ(menusShown, 1);
  EXPECT_EQ(view.currentFolder(), target);
  // The chosen "Hide" hid the folder under the pointer.
  EXPECT_TRUE(value<Hidden>(target, PropertySchema::vertexHidden).get());
  EXPECT_FALSE(view.subgraph()->containsVertex(target));
  EXPECT_FALSE(view.HasCapture());
}

TEST_F(MouseTest, SelectPathAndSubtreeExtendTheSelectionAndFade) {
  DiskGraphView& view = bigDrive();
  host_.settings_.fading.AutoFadingEnabled = true;
  view.renderer()->fading().fadingLevels = 2;
  qk::Vertex* earlier = folder(L"f3");
  view.renderer()->selection().selectVertex(view.renderer()->vertexEntry(earlier), false);
  view.currentFolder() = folder(L"deep\\mid\\leaf");
  view.menus().runMenuCommand(DiagramMenus::selectPath);
  EXPECT_EQ(selected(),
            (std::vector<qk::Vertex*>{earlier, folder(L"deep"), folder(L"deep\\mid"), folder(L"deep\\mid\\leaf")}));
  const std::uint64_t fading = data_.schema().vertexViewProperties->indexOf(qk::Fading());
  EXPECT_GT(view.renderer()->vertexProperties(folder(L"f7"))->at<qk::Fading>(fading).get(), 0);
  EXPECT_EQ(view.renderer()->vertexProperties(folder(L"deep"))->at<qk::Fading>(fading).get(), 0);

  view.renderer()->selection().selectVertex(view.renderer()->vertexEntry(earlier), false);
  view.currentFolder() = folder(L"deep");
  view.menus().runMenuCommand(DiagramMenus::selectSubtree);
  EXPECT_EQ(selected().size(), 5u);
  EXPECT_EQ(selected().front(), earlier);
  // A child of the root: the path is the child alone.
  view.renderer()->selection().deselectAllVertices();
  view.currentFolder() = folder(L"f3");
  view.menus().runMenuCommand(DiagramMenus::selectPath);
  EXPECT_EQ(selected(), std::vector<qk::Vertex*>{folder(L"f3")});
}

}  // namespace
