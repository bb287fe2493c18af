// The properties pane's pages: which page a selection shows, the drive page's values for a
// fixed, a network and a cached-only drive, the label edit, and the folder page's values.
#include <cstdlib>

#include "PropertiesFixture.h"
#include "framework/GuiHelpers.h"
#include "platform/base/LastError.h"
#include "platform/drives/Volumes.h"

namespace panes_test {
namespace {

// The index in the table is the bus type value, so 7 gives USB and 11 gives SATA. The values 0,
// 16, 17 and -1 have no name and must give an empty string.
TEST(BusTypeName, NamesTheWindowsBusTypes) {
  const char* const names[] = {"",     "SCSI", "ATAPI", "ATA", "IEEE 1394", "SSA", "Fibre Channel", "USB", "RAID",
                               "iSCSI", "SAS", "SATA",  "SD",  "MMC",       "Virtual", "File-Backed Virtual", "", ""};
  for (int value = 0; value < 18; ++value) EXPECT_EQ(busTypeName(value), names[value]) << value;
  EXPECT_EQ(busTypeName(-1), "");
}

TEST_F(PropertiesTest, DrivePageKeepsItsInitialValuesUntilTheCacheIsLoaded) {
  // Cleared before the pane is shown: the drive page is still chosen, but its rows keep their
  // start texts, such as "path" where a loaded drive shows T:\.
  loadDone_ = false;
  open();
  pane_->showSelection(record_->graph, link_.get(), record_->rootVertex);
  EXPECT_EQ(pane_->pageKind(), PropertiesPane::drivePage);
  EXPECT_EQ(pane_->GetPageName(0), "Drive Properties");
  for (const auto& [name, text] : {std::pair{"Object Type", "Local Disk"}, {"Path", "path"}, {"Name", "name"},
                                   {"FileSystem", "NTFS"}, {"Capacity", ""}, {"NetworkLocation", ""}})
    EXPECT_EQ(row(name), text) << name;
}

TEST_F(PropertiesTest, DrivePageShowsAFixedDrive) {
  // A wrong serial is stored first, so the check for 0xDEADBEEF below proves that showing the page
  // wrote the volume's real serial into the graph.
  graphValue<qk::PropertyTemplate::UInt>(record_->graph, PropertySchema::graphVolumeSerial).set(1);
  open();
  pane_->showSelection(record_->graph, link_.get(), record_->rootVertex);
  ULARGE_INTEGER available;
  // A second reading of the free space, taken after the pane's own. Other programs may write to
  // the disk in between, so the comparison below allows a difference of 1e9 bytes.
  ASSERT_TRUE(GetDiskFreeSpaceExW(L"T:\\", &available, nullptr, nullptr));
  EXPECT_EQ(row("Object Type"), "Disk (Acme Disk 1.0)");
  EXPECT_EQ(row("Path"), "T:\\");
  EXPECT_EQ(row("Name"), "Data");
  EXPECT_EQ(row("Capacity"), formatSize(500000 * MB, 2));
  // The free space is read again and stored in the record and the graph.
  EXPECT_NEAR(static_cast<double>(record_->freeBytes), static_cast<double>(available.QuadPart), 1e9);
  // Exact equality is right here, unlike the check before: the graph and the record must hold the
  // same reading.
  EXPECT_EQ(graphValue<filesy::DiskFreeSpace>(record_->graph, PropertySchema::graphDiskFreeSpace).get(),
            record_->freeBytes);
  EXPECT_EQ(row("FreeSpace"), formatSize(record_->freeBytes, 2));
  EXPECT_EQ(row("FileSystem"), "EXT4");
  // The row prints the serial in decimal: 0xDEADBEEF is 3735928559.
  EXPECT_EQ(row("SerialNumber"), "3735928559");
  EXPECT_EQ(graphValue<qk::PropertyTemplate::UInt>(record_->graph, PropertySchema::graphVolumeSerial).get(),
            0xDEADBEEFu);
  // Naming std::pair on the first element fixes the type of the whole list; the plain braces after
  // it convert to that type.
  for (const auto& [name, text] :
       {std::pair{"NetworkLocation", "Local Disk"}, {"StorageBusType", "SATA"}, {"VendorID", "Acme"},
        {"ProductID", "Disk"}, {"ProductRevision", "1.0"}, {"ProductSerialNumber", "SN-1"}})
    EXPECT_EQ(row(name), text) << name;
  EXPECT_TRUE(pane_->GetProperty("Device Info")->IsExpanded());
  for (const char* name : {"Object Type", "Path", "Capacity", "SerialNumber", "VendorID"})
    EXPECT_FALSE(pane_->GetProperty(name)->IsEnabled()) << name;
  // Name stays enabled because it can be edited to change the volume label, as VolumeLabelEdits
  // does.
  EXPECT_TRUE(pane_->GetProperty("Name")->IsEnabled());
  EXPECT_TRUE(boxes_.empty());
}

// The Type row shows the device's description without the blank a missing revision leaves
// (as saved caches hold it).
TEST_F(PropertiesTest, TypeRowShowsTheDescriptionWithoutOuterBlanks) {
  open();
  // Blanks are cut at both ends but kept inside, so "A  B" stays as it is. A description of blanks
  // alone leaves nothing to show, and the parentheses go too.
  const std::pair<const wchar_t*, const char*> cases[] = {
      {L"VEND PROD ", "Disk (VEND PROD)"}, {L" PROD 1.0", "Disk (PROD 1.0)"}, {L"  ", "Disk"}, {L"A  B", "Disk (A  B)"}};
  for (const auto& [stored, shown] : cases) {
    // The description is changed in the graph, so the page must be displayed again to pick it up.
    graphValue<qk::String>(record_->graph, PropertySchema::graphDescription).set(stored);
    pane_->DisplayDriveProps(record_->graph, link_.get());
    EXPECT_EQ(row("Object Type"), shown) << shown;
  }
}

TEST_F(PropertiesTest, DrivePageShowsANetworkDriveThenACachedOneWithoutTheDevice) {
  open();
  // The fixed drive is shown first to fill the device rows; the empty rows checked below then
  // prove that they were cleared for the network drive.
  pane_->showSelection(record_->graph, link_.get(), record_->rootVertex);
  DriveRecord* network = addDrive(L"N:\\");
  network->driveType = 4;
  network->uncName = L"\\\\server\\share";
  network->volumeSerial = 42;
  // The record's fields are set before this call, since the pane is handed the graph and not the
  // record.
  data_.scans().createDiskGraph(*network);
  pane_->DisplayDriveProps(network->graph, nullptr);
  EXPECT_EQ(row("NetworkLocation"), "\\\\server\\share");
  for (const char* name : {"StorageBusType", "VendorID", "ProductID", "ProductRevision", "ProductSerialNumber"})
    EXPECT_EQ(row(name), "") << name;
  EXPECT_FALSE(pane_->GetProperty("Device Info")->IsExpanded());
  EXPECT_EQ(row("SerialNumber"), "42");

  // A disk known only from the cache: its stored serial, no rows of the drive before.
  pane_->DisplayDriveProps(record_->graph, link_.get());
  // The page has gone back to the T: drive, so removing the N: record takes nothing away that is
  // still shown. The network pointer must not be used from here on.
  data_.drives().driveMap.erase("N:\\");
  // This record is a local one that the test does not add to driveMap; the pane gets its graph and
  // no link.
  DriveRecord cached;
  cached.root = L"Q:\\";
  cached.volumeSerial = 77;
  data_.scans().createDiskGraph(cached);
  pane_->DisplayDriveProps(cached.graph, nullptr);
  EXPECT_EQ(row("Path"), "Q:\\");
  EXPECT_EQ(row("SerialNumber"), "77");
  // The T: drive had just filled these rows, for example with "Local Disk" and SATA, so a value
  // left over from it would show here.
  for (const char* name : {"NetworkLocation", "StorageBusType", "VendorID", "ProductSerialNumber"})
    EXPECT_EQ(row(name), "") << name;
}

TEST_F(PropertiesTest, DrivePageReportsAMissingPropertyAndKeepsTheRowsFilled) {
  open();
  // With its index unset, the capacity property can no longer be looked up, and the display fails
  // on that row.
  data_.schema().propertyIndex[PropertySchema::graphDiskCapacity] = PropertySchema::unsetIndex;
  pane_->DisplayDriveProps(record_->graph, link_.get());
  // One box for the whole display, not one for each row.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, L"Error in PropertiesPane::DisplayDriveProps function");
  EXPECT_EQ(boxes_[0].text, L"Property does not exist");
  EXPECT_EQ(row("Name"), "Data");
}

TEST_F(PropertiesTest, VolumeLabelEdits) {
  open();
  pane_->showSelection(record_->graph, link_.get(), record_->rootVertex);
  // Data is already the label, so nothing may be attempted: a real attempt fails in this test and
  // raises a box, as the next edit shows.
  edit("Name", wxString("Data"));
  EXPECT_TRUE(boxes_.empty());
  edit("Name", wxString("Music"));
  std::string message;
  // The expected text is fetched for the same error code, so the test does not depend on the
  // system's wording.
  ASSERT_TRUE(win32ErrorMessage(ERROR_NOT_SUPPORTED, message));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, L"Changing Volume Label");
  EXPECT_EQ(boxes_[0].text, wxString::FromUTF8(message).ToStdWstring());
  EXPECT_NE(boxes_[0].style & wxICON_ERROR, 0);
  // After the failed change the graph keeps the old label, while the row still shows the text
  // typed.
  EXPECT_EQ(graphValue<filesy::DiskLabel>(record_->graph, PropertySchema::graphDiskLabel).get(), L"Data");
  EXPECT_EQ(row("Name"), "Music");
}

// Which page each selection shows; two folders leave the page as it was.
TEST_F(PropertiesTest, SelectionChoosesThePage) {
  // This makes the parent folder a as well, which is selected below.
  folder(L"a\\b", 20 * MB);
  folder(L"c", 10 * MB);
  open();
  select({L"a"});
  EXPECT_EQ(pane_->pageKind(), PropertiesPane::folderPage);
  EXPECT_EQ(pane_->GetPageName(0), "Folder Properties");
  select({L"a", L"c"});
  EXPECT_EQ(pane_->pageKind(), PropertiesPane::folderPage);
  EXPECT_EQ(row("Name"), "a");
  select({L""});
  EXPECT_EQ(pane_->pageKind(), PropertiesPane::drivePage);
  // The folder page is brought up first; otherwise the drive page would already be showing and the
  // empty selection would prove nothing.
  select({L"c"});
  select({});
  EXPECT_EQ(pane_->pageKind(), PropertiesPane::drivePage);
  select({L"a"});
  qk::GraphView& view = link_->view();
  // The edge is marked directly in the view, and collectSelectedEdges then brings the list of
  // selected edges up to date.
  view.selection().setEdgeSelected(*view.edgeSequence().front(), true);
  view.selection().collectSelectedEdges();
  view.selection().deselectAllVertices();
  // The folder selected is c while the page still shows a, so a page that was wrongly refreshed
  // would be noticed by its name.
  view.selection().selectVertex(view.vertexEntry(byPath_.at(L"c")), true);
  ASSERT_EQ(view.selection().selectedEdges().size(), 1u);
  pane_->showSelection(record_->graph, link_.get(), record_->rootVertex);
  EXPECT_EQ(row("Name"), "a");  // a folder and an edge: unchanged
  // This drops the folder but leaves the edge selected.
  view.selection().deselectAllVertices();
  pane_->showSelection(record_->graph, link_.get(), record_->rootVertex);  // one edge alone
  EXPECT_EQ(pane_->pageKind(), PropertiesPane::drivePage);
  EXPECT_EQ(row("Path"), "T:\\");
}

TEST_F(PropertiesTest, FolderPageShowsTheFolder) {
  // Despite its name, a is the vertex of a\b. The next call gives the parent folder 2 MB and 3
  // files of its own.
  qk::Vertex* a = folder(L"a\\b", 3 * MB);
  folder(L"a", 2 * MB, 3);
  // The two halves of a FILETIME, the low one first; the Created row below shows the date they
  // make.
  value<filesy::CreationTime>(a, PropertySchema::vertexCreationTime).set({0x4AC40080u, 0x01D5C119u});
  value<LastScanSize>(a, PropertySchema::vertexLastScanSize).set(MB);
  open();
  select({L"a\\b"});
  EXPECT_EQ(row("Object Type"), "Folder");
  EXPECT_EQ(row("Path"), "T:\\a\\b");
  EXPECT_EQ(value<filesy::FullPath>(a, PropertySchema::vertexFullPath).get(), L"T:\\a\\b");
  EXPECT_EQ(row("ShortPath"), "T:\\a\\b");
  EXPECT_EQ(row("Name"), "b");
  EXPECT_EQ(pane_->GetPropertyValue("Attributes").GetLong(), 0);  // a folder's DIRECTORY is not a flag
  EXPECT_EQ(pane_->GetProperty("Created")->GetDisplayedString(), "Thu Jan  2 03:04:05 2020");
  EXPECT_EQ(row("Files"), formatSize(3 * MB, 2));
  EXPECT_EQ(row("HistFiles"), formatSize(MB, 2));
  // Only the size of the last scan was set, not its time, so this row stays empty while HistFiles
  // has a value.
  EXPECT_EQ(row("HistTime"), "");
  select({L"a"});
  // 2 MB of the folder's own files and 3 MB in a\b make 5 MB.
  EXPECT_EQ(row("Total"), formatSize(5 * MB, 2));
  EXPECT_EQ(row("Subfolders"), formatSize(3 * MB, 2));
  EXPECT_EQ(row("Files"), formatSize(2 * MB, 2) + " in 3 files");
  EXPECT_FALSE(pane_->GetProperty("Path")->IsEnabled());
  for (const char* name : {"Name", "Attributes", "Priority", "UpToDate"})
    EXPECT_TRUE(pane_->GetProperty(name)->IsEnabled()) << name;
}

// One case of the table: the values put on the folder and the texts its rows must then show.
struct FolderRowCase {
  int files;
  int priority;
  const char* filesSuffix;
  const char* priorityText;
};

// PropertiesTest is already a gtest fixture, so the parameter comes through WithParamInterface;
// TestWithParam would add a second Test base.
class FolderRows : public PropertiesTest, public ::testing::WithParamInterface<FolderRowCase> {};

TEST_P(FolderRows, FileCountAndPriority) {
  qk::Vertex* a = folder(L"a", MB, GetParam().files);
  value<Priority>(a, PropertySchema::vertexPriority).set(GetParam().priority);
  open();
  select({L"a"});
  EXPECT_EQ(row("Files"), formatSize(MB, 2) + GetParam().filesSuffix);
  EXPECT_EQ(row("Priority"), GetParam().priorityText);
}

// The priorities form two groups, 11, 10, 9 and 1, 0, -1, each reading High, Normal, Low. The text
// therefore does not rise with the number: 1 is High but 9 is Low. A count of 0 adds no suffix,
// and 1 takes the singular.
INSTANTIATE_TEST_SUITE_P(Table, FolderRows,
                         ::testing::Values(FolderRowCase{1, 11, " in 1 file", "High"},
                                           FolderRowCase{3, 10, " in 3 files", "Normal"},
                                           FolderRowCase{0, 9, "", "Low"}, FolderRowCase{0, 1, "", "High"},
                                           FolderRowCase{0, 0, "", "Normal"}, FolderRowCase{0, -1, "", "Low"}));

}  // namespace
}  // namespace panes_test
