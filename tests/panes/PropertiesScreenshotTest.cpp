// Screenshots of the properties pane's folder page and of the unhide dialog, saved as
// properties-folder.png and unhide-dialog.png in KESTRIX_SCREENSHOT_DIR.
#include <wx/listctrl.h>

#include "PropertiesFixture.h"
#include "disk/ProductProperties.h"
#include "panes/UnhideDialog.h"

namespace qk::test {
// Declared by hand, so the definition must keep this namespace and signature or the test program
// will not link.
wxImage captureScreen(wxPoint at, wxSize size);
}

namespace panes_test {
namespace {

wxImage capture(wxWindow& window) {
  // Showing and laying out a window takes several rounds of events. Update then paints what is
  // still due, and one more round lets it reach the screen, which is where the picture is read
  // from.
  for (int i = 0; i < 10; ++i) pumpEvents();
  window.Update();
  pumpEvents();
  return qk::test::captureScreen(window.GetScreenPosition(), window.GetSize());
}

// True when some pixel of the row band differs from white: something is drawn there.
bool drawn(const wxImage& image, int top, int bottom) {
  // The band runs from top up to but not including bottom, and is cut at the image's height. A top
  // below 0 is not handled.
  for (int y = top; y < bottom && y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (!qk::test::near(image, x, y, {255, 255, 255}, 40)) return true;
  return false;
}

TEST_F(PropertiesTest, FolderPageScreenshot) {
  folder(L"Music\\Albums", 300 * MB);
  qk::Vertex* music = folder(L"Music", 40 * MB, 12);
  const FILETIME time{0x4AC40080u, 0x01D5C119u};
  value<filesy::CreationTime>(music, PropertySchema::vertexCreationTime).set(time);
  value<filesy::ModificationTime>(music, PropertySchema::vertexModificationTime).set(time);
  value<LastScanTime>(music, PropertySchema::vertexLastScanTime).set(time);
  value<LastScanSize>(music, PropertySchema::vertexLastScanSize).set(35 * MB);
  value<filesy::AttributeFlags>(music, PropertySchema::vertexAttributeFlags)
      .set(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  open();
  select({L"Music"});
  // Opened so that the flags below it appear in the picture.
  pane_->Expand("Attributes");
  frame_->SetClientSize(360, 620);
  // The pane is sized by hand to fill the frame before the frame is shown.
  pane_->SetSize(frame_->GetClientSize());
  frame_->Show();
  const wxImage picture = capture(*pane_);
  qk::test::saveScreenshot(picture, "properties-folder.png");
  int categories = 0;
  for (wxPropertyGridIterator it = pane_->GetCurrentPage()->GetIterator(wxPG_ITERATE_CATEGORIES); !it.AtEnd(); ++it)
    ++categories;
  EXPECT_EQ(categories, 3);
  EXPECT_EQ(pane_->GetProperty("Attributes")->GetChildCount(), 10u);
  EXPECT_TRUE(drawn(picture, 0, picture.GetHeight() / 2));
}

TEST_F(PropertiesTest, UnhideDialogScreenshot) {
  for (const auto& [path, size] : {std::pair{L"Videos", 900 * MB}, {L"Games", 700 * MB}, {L"Backup", 400 * MB}}) {
    folder(path, size);
    value<Hidden>(byPath_.at(path), PropertySchema::vertexHidden).set(true);
  }
  open();
  UnhideDialog dialog(frame_, canvas_.get());
  // The dialog is shown without its modal loop, so that this function can go on to take the
  // picture; the list therefore has to be filled here.
  dialog.fillList();
  dialog.list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  dialog.Centre(wxBOTH);
  dialog.Show();
  const wxImage picture = capture(dialog);
  qk::test::saveScreenshot(picture, "unhide-dialog.png");
  EXPECT_EQ(dialog.list->GetItemCount(), 3);
  EXPECT_TRUE(drawn(picture, 0, picture.GetHeight()));
  dialog.Hide();
}

}  // namespace
}  // namespace panes_test
