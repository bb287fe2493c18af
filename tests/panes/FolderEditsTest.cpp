// The folder page's edits: renames on disk (and the ones refused), attribute changes read
// back from the folder, and the scan state kept in the disk graph.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "PropertiesFixture.h"
#include "disk/ProductProperties.h"

namespace panes_test {
namespace {

namespace fs = std::filesystem;

// A new name for the folder b, whether a search is under way, and the outcome expected.
struct RenameCase {
  const wchar_t* name;
  bool searchRunning;
  const wchar_t* caption;  // the box shown, null when the rename succeeds
};

class Rename : public PropertiesTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(Rename, RenamesOnDiskOrRefuses) {
  // The folder c inside b shows what a rename does to the paths below it.
  qk::Vertex* c = folder(L"a\\b\\c", MB);
  qk::Vertex* b = folder(L"a\\b");
  folder(L"a\\sibling");
  open();
  select({L"a\\b\\c"});  // caches c's full path
  select({L"a\\b"});
  if (GetParam().searchRunning) {
    // A search counts as running once it has been started (neverRun is false) and is not done.
    record_->dupSearch->neverRun = false;
    record_->dupSearch->done = false;
  }
  edit("Name", wxString(GetParam().name));
  const bool renamed = GetParam().caption == nullptr;
  EXPECT_EQ(captions(), renamed ? std::vector<std::wstring>{} : std::vector<std::wstring>{GetParam().caption});
  EXPECT_EQ(fs::is_directory(hostPath(L"a\\b\\c")), !renamed);
  EXPECT_TRUE(fs::is_directory(hostPath(L"a\\sibling")));
  // A rename to the name of an existing folder must be refused, and b must not end up inside that
  // folder either.
  EXPECT_TRUE(fs::is_empty(hostPath(L"a\\sibling")));
  if (renamed) {
    const std::wstring path = std::wstring(L"T:\\a\\") + GetParam().name;
    EXPECT_TRUE(fs::is_directory(hostPath(std::wstring(L"a\\") + GetParam().name) + "/c"));
    EXPECT_EQ(value<qk::Name>(b, PropertySchema::vertexName).get(), GetParam().name);
    EXPECT_EQ(value<filesy::FullPath>(b, PropertySchema::vertexFullPath).get(), path);
    EXPECT_EQ(row("Path"), path);
    EXPECT_EQ(row("ShortPath"), path);
    // The cached path of c still named the old parent, so the rename has to empty it. After a
    // refusal it stays as it was.
    EXPECT_EQ(value<filesy::FullPath>(c, PropertySchema::vertexFullPath).get(), L"");
    EXPECT_EQ(link_->refreshes, 1);
  } else {
    EXPECT_EQ(value<qk::Name>(b, PropertySchema::vertexName).get(), L"b");
    EXPECT_EQ(value<filesy::FullPath>(b, PropertySchema::vertexFullPath).get(), L"T:\\a\\b");
    EXPECT_EQ(value<filesy::FullPath>(c, PropertySchema::vertexFullPath).get(), L"T:\\a\\b\\c");
  }
  // After a refusal the grid must go back to "b" and not keep the text that was typed.
  EXPECT_EQ(row("Name"), renamed ? GetParam().name : L"b");
}

// The refused names are one already taken by a neighbour, two with a path separator, and the two
// dot names. The last row uses a name that succeeds in the first, so only the running search can
// be the reason.
INSTANTIATE_TEST_SUITE_P(Table, Rename,
                         ::testing::Values(RenameCase{L"renamed", false, nullptr},
                                           RenameCase{L"sibling", false, L"Renaming Folder"},
                                           RenameCase{L"x\\y", false, L"Renaming Folder"},
                                           RenameCase{L"x/y", false, L"Renaming Folder"},
                                           RenameCase{L"..", false, L"Renaming Folder"},
                                           RenameCase{L".", false, L"Renaming Folder"},
                                           RenameCase{L"renamed", true, L"Kestrix"}));

TEST_F(PropertiesTest, RenameRefusedWhileASearchRunsSaysWhy) {
  folder(L"a");
  open();
  select({L"a"});
  // This is the other search of the record; the table above blocks the rename through dupSearch,
  // so either one is enough.
  record_->search->neverRun = false;
  record_->search->done = false;
  edit("Name", wxString("z"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"Cannot rename while a search is running\n\n");
  EXPECT_EQ(boxes_[0].style, wxOK | wxICON_INFORMATION);
  // Ends the search, so the empty name is judged by itself. The count of boxes staying at 1 shows
  // that it is ignored silently.
  record_->search->done = true;
  edit("Name", wxString(""));  // an empty name changes nothing
  EXPECT_EQ(row("Name"), "a");
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(fs::is_directory(hostPath(L"a")));
}

TEST_F(PropertiesTest, AttributeEditsShowWhatTheFolderHasAfterwards) {
  qk::Vertex* a = folder(L"a");
  open();
  select({L"a"});
  edit("Attributes", static_cast<long>(FILE_ATTRIBUTE_READONLY));
  struct stat st;
  ASSERT_EQ(::stat(hostPath(L"a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IWUSR, 0u);
  // The grid leaves out the directory bit, while the graph keeps it: the read-only folder has 0x1
  // in the grid and 0x1 | 0x10 = 0x11 in the graph.
  EXPECT_EQ(pane_->GetPropertyValue("Attributes").GetLong(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(value<filesy::AttributeFlags>(a, PropertySchema::vertexAttributeFlags).get(),
            FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);
  // The folder does not take on the compressed attribute, so the grid reads back 0 and no box
  // appears. Read-only is missing from the new value, which gives the owner's write permission
  // back.
  edit("Attributes", static_cast<long>(FILE_ATTRIBUTE_COMPRESSED));
  EXPECT_EQ(pane_->GetPropertyValue("Attributes").GetLong(), 0);
  ASSERT_EQ(::stat(hostPath(L"a").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  EXPECT_TRUE(boxes_.empty());
  // The hidden attribute is refused with a box, and the graph keeps the plain directory flag.
  edit("Attributes", static_cast<long>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(captions(), std::vector<std::wstring>{L"Changing Folder Attributes"});
  EXPECT_EQ(value<filesy::AttributeFlags>(a, PropertySchema::vertexAttributeFlags).get(), FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(PropertiesTest, PriorityAndUpToDateEditsLandInTheGraph) {
  qk::Vertex* a = folder(L"a");
  // Starts from true, so that the edit to false below is a real change.
  data_.scans().setFolderUpToDate(*record_, a, true);
  open();
  select({L"a"});
  edit("Priority", -1L);
  EXPECT_EQ(value<Priority>(a, PropertySchema::vertexPriority).get(), -1);
  edit("UpToDate", false);
  EXPECT_FALSE(value<filesy::UpToDate>(a, PropertySchema::vertexUpToDate).get());
  // The edit must also reach the scan bookkeeping and not just the stored property, so the
  // collected list is checked too.
  std::vector<qk::Vertex*> stale;
  data_.scans().collectNotUpToDate(*record_, stale);
  EXPECT_NE(std::find(stale.begin(), stale.end(), a), stale.end());  // the next update scan rescans it
  edit("UpToDate", true);
  EXPECT_TRUE(value<filesy::UpToDate>(a, PropertySchema::vertexUpToDate).get());
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
}  // namespace panes_test
