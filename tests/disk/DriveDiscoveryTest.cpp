/*
 * Builds a made-up host in a temporary folder and checks what drive discovery makes of it: drive
 * records, calls on the loading dialog and warnings in the log. The fixture writes a mount table,
 * a sysfs tree and udev links, points the lookups at them through the fact roots and two
 * environment variables, and then resets the drive map. A drive's facts are joined from these
 * sources through the device number and the partition name, so the values in the fixture must
 * agree with each other. The two tests at the end need no host and check text helpers alone.
 */
#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "disk/DiskLog.h"
#include "disk/GlobalData.h"
#include "disk/LoadingDialog.h"
#include "disk/StorageDevice.h"
#include "framework/TextConversion.h"
#include "platform/drives/MountTable.h"
#include "platform/drives/Paths.h"
#include "platform/drives/Volumes.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace {

// Writes down every call the disk model makes on the loading dialog.
class RecordingDialog : public LoadingDialog {
 public:
  // Every call becomes one tagged string in a single list, so a test can compare the order across
  // different methods. The post methods have tags of their own, so a posted text never passes for
  // a direct one.
  void setText1(const std::wstring& text) override { calls.push_back(L"text1 " + text); }
  void setText2(const std::wstring& text) override { calls.push_back(L"text2 " + text); }
  void setGaugeRange(int range) override { calls.push_back(L"range " + std::to_wstring(range)); }
  void setGaugeValue(int value) override { calls.push_back(L"value " + std::to_wstring(value)); }
  void update() override { calls.push_back(L"update"); }
  void processPendingEvents() override { calls.push_back(L"events"); }
  void postText1(const std::wstring& text) override { calls.push_back(L"post1 " + text); }
  void postText2(const std::wstring& text) override { calls.push_back(L"post2 " + text); }
  void postProgress(int value) override { calls.push_back(L"post " + std::to_wstring(value)); }
  std::vector<std::wstring> calls;
};

// A host in a temporary folder: a mount table, a sysfs tree with a SATA disk and a SATA card
// reader, udev label and UUID links, and the drive map
//   C plain folder on the root file system (no device facts), D the SATA disk's file system,
//   E a USB stick, F the card reader (removable, not USB), N a network share, R an empty
//   CD drive.
class FixtureDrives : public ::testing::Test {
 protected:
  // The tree is written first, then the roots and variables are pointed at it. The map reset comes
  // last, so that no drive map from an earlier environment is used.
  void SetUp() override {
    // The padded vendor, product and serial check the trimming, and the empty revision checks a
    // blank fact. The number 8:2 must match the mount table line for mnt/data, and sda2 the names
    // of the udev links.
    disk("pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0", "sda", "0", {"VEND  ", "  PROD", "", "SER123 "},
         "sda2", "8:2");
    disk("pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0", "sdc", "1", {"ACME", "CardReader", "1.0", ""},
         "sdc1", "8:33");
    // No dev/sda2 is made in this tree, so the links dangle and only their target text ties the
    // label and UUID to the partition.
    link("dev/disk/by-label", "DATA", "sda2");
    link("dev/disk/by-uuid", "1b2c3d4e-5f60-7182-93a4-b5c6d7e8f901", "sda2");
    // The folder nodisc, to which R is mapped, is deliberately not made here: that is what makes R
    // an empty drive.
    for (const char* folder : {"plain", "mnt/data", "mnt/nfs", "mnt/stick", "mnt/card", "sysroot"}) make(folder);
    const std::string t = tree_.path();
    // The third field is the device number looked up under sys/dev/block. Only 8:2 and 8:33 have
    // an entry there, so C (on 8:1) and E (8:17) get no facts from sysfs.
    write("mountinfo", "27 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                       "30 27 8:2 / " + t + "/mnt/data rw - ext4 /dev/sda2 rw\n"
                       "32 27 0:50 / " + t + "/mnt/nfs rw - nfs4 server:/export/home rw\n"
                       "36 27 8:17 / " + t + "/mnt/stick rw - vfat /dev/sdb1 rw\n"
                       "37 27 8:33 / " + t + "/mnt/card rw - ext4 /dev/sdc1 rw\n");
    setHostFactRootsForTests({t + "/mountinfo", t + "/sys", t + "/dev"});
    sysroot_ = std::make_unique<ScopedEnv>("KESTRIX_SYSROOT", (t + "/sysroot").c_str());
    // N is listed first so that the order of the entries differs from the letter order the records
    // are expected in.
    drives_ = std::make_unique<ScopedEnv>(
        "KESTRIX_DRIVES", ("N=" + t + "/mnt/nfs:remote;C=" + t + "/plain:fixed;D=" + t + "/mnt/data:fixed;E=" + t +
                           "/mnt/stick:removable-usb;F=" + t + "/mnt/card:removable;R=" + t + "/nodisc:cdrom")
                              .c_str());
    resetDriveMapForTests();
  }
  // The variables are restored before the map is reset, so that a map built later does not see
  // this fixture's drives.
  void TearDown() override {
    setHostFactRootsForTests({});
    drives_.reset();
    sysroot_.reset();
    resetDriveMapForTests();
  }

  std::string path(const std::string& relative) const { return tree_ / relative; }
  void make(const std::string& relative) const { tree_.folder(relative); }
  void write(const std::string& relative, const std::string& text) const { tree_.file(relative, text); }
  // The two steps up lead from dev/disk/by-label or by-uuid back to dev, as relative udev links
  // do.
  void link(const std::string& folder, const std::string& name, const std::string& device) const {
    make(folder);
    tree_.link(folder + "/" + name, "../../" + device);
  }
  // A disk in sysfs with one partition: identity {vendor, model, rev, serial}.
  void disk(const std::string& devicePath, const std::string& name, const char* removable,
            std::initializer_list<const char*> identity, const std::string& part, const std::string& numbers) const {
    const std::string device = "sys/devices/" + devicePath;
    // An initializer_list has no index operator, hence the pointer. The caller must pass four
    // texts, since id[3] is read without a check of the count.
    const char* const* id = identity.begin();
    write(device + "/vendor", std::string(id[0]) + "\n");
    write(device + "/model", std::string(id[1]) + "\n");
    write(device + "/rev", std::string(id[2]) + "\n");
    // An empty serial leaves the file out altogether, while an empty revision still gives a file
    // holding just a newline. The tests thus cover both a missing and a blank fact.
    if (*id[3]) write(device + "/serial", std::string(id[3]) + "\n");
    const std::string block = device + "/block/" + name;
    write(block + "/removable", std::string(removable) + "\n");
    write(block + "/" + part + "/partition", "1\n");
    // This link leads from the disk to its identity files. A lookup goes from sys/dev/block/8:2 to
    // block/sda/sda2, up to sda, and through its device link to vendor and model.
    tree_.link(block + "/device", path(device));
    make("sys/dev/block");
    tree_.link("sys/dev/block/" + numbers, path(block + "/" + part));
  }

  // Declared before the variables, so the tree is destroyed after them and the paths they hold
  // stay valid while they are set.
  TempTree tree_;
  std::unique_ptr<ScopedEnv> sysroot_;
  std::unique_ptr<ScopedEnv> drives_;
};

// The block count is widened before the multiplication, so a large disk does not overflow. If the
// call fails, the zeroed struct gives 0, which the check for a total above 0 then catches.
std::uint64_t capacityOf(const std::string& folder) {
  struct statvfs space {};
  ::statvfs(folder.c_str(), &space);
  return std::uint64_t(space.f_blocks) * space.f_frsize;
}

TEST_F(FixtureDrives, RecordsReadableDrivesWithTheirFacts) {
  GlobalData data;
  RecordingDialog dialog;
  data.discoverDrives(&dialog);

  std::vector<std::wstring> roots;
  for (const DriveRecord* record : data.drives().driveRecords()) roots.push_back(record->root);
  EXPECT_EQ(roots, (std::vector<std::wstring>{L"C:\\", L"D:\\", L"E:\\", L"N:\\"}))
      << "F (removable, not USB) and R (no disc) get no record";

  // Looking up with at() throws when a record is missing, so the test fails there instead of
  // reading through a null pointer.
  const DriveRecord& plain = *data.drives().driveMap.at("C:\\");
  EXPECT_EQ(plain.driveType, 3);
  EXPECT_EQ(plain.busType, 0) << "no device facts: still recorded";
  EXPECT_EQ(plain.description, L"");

  const DriveRecord& fixed = *data.drives().driveMap.at("D:\\");
  EXPECT_EQ(fixed.driveType, 3);
  EXPECT_EQ(fixed.label, L"DATA");
  EXPECT_EQ(fixed.fileSystemName, L"EXT4");
  // The serial is the last eight hex digits of the file system's UUID: b5c6d7e8f901 gives
  // D7E8F901.
  EXPECT_EQ(fixed.volumeSerial, 0xD7E8F901u);
  EXPECT_EQ(fixed.vendor, L"VEND");
  EXPECT_EQ(fixed.product, L"PROD");
  EXPECT_EQ(fixed.revision, L"");
  EXPECT_EQ(fixed.serial, L"SER123");
  // The blank at the end stays because the revision is empty.
  EXPECT_EQ(fixed.description, L"VEND PROD ");
  EXPECT_EQ(fixed.busType, 11);
  EXPECT_EQ(fixed.totalBytes, capacityOf(path("mnt/data")));
  EXPECT_GT(fixed.totalBytes, 0u);
  // Free space can change while the test runs, so it is only held against the total.
  EXPECT_LE(fixed.freeBytes, fixed.totalBytes);
  EXPECT_EQ(fixed.uncName, L"");

  const DriveRecord& stick = *data.drives().driveMap.at("E:\\");
  EXPECT_EQ(stick.driveType, 2);
  // Sysfs knows nothing of this stick, so its bus type must come from the kind "removable-usb" in
  // the drive map.
  EXPECT_EQ(stick.busType, 7);

  const DriveRecord& share = *data.drives().driveMap.at("N:\\");
  EXPECT_EQ(share.driveType, 4);
  // Made from the mount source server:/export/home: the host name comes after two backslashes, the
  // slashes are turned round and a closing backslash is added.
  EXPECT_EQ(share.uncName, L"\\\\server\\export\\home\\");
  EXPECT_EQ(share.busType, 0);
  for (const std::wstring* text : {&share.vendor, &share.product, &share.revision, &share.serial})
    EXPECT_EQ(*text, L"");
}

TEST_F(FixtureDrives, ReportsProgressInTheLoadingDialog) {
  GlobalData data;
  RecordingDialog dialog;
  data.discoverDrives(&dialog);
  std::vector<std::wstring> expected{L"text1 Discovering logical disk drives", L"update", L"range 24", L"value 1"};
  // The roots in the order the system lists them.
  wchar_t roots[64];
  // Six mapped roots of three characters and a terminator each make 24, the final extra terminator
  // not counted. The same 24 is the gauge range expected above, so F and R count although they get
  // no record.
  ASSERT_EQ(GetLogicalDriveStringsW(64, roots), 24u);
  int i = 0;
  for (const wchar_t* root = roots; *root; root += 4) {
    // The literals are wrapped in std::wstring because all elements of the braced list must have
    // one type. The gauge value counts roots from 0, so the sixth root reports 5.
    for (const std::wstring& call : {L"text2 Disk " + std::wstring(root), L"value " + std::to_wstring(i++),
                                     std::wstring(L"events"), std::wstring(L"events")})
      expected.push_back(call);
  }
  // The gauge ends at its full range of 24, not at the number of drives. Clearing the second text
  // is recorded as the tag and its blank.
  for (const wchar_t* call : {L"text1 Finished", L"text2 ", L"value 24", L"update", L"events"}) expected.push_back(call);
  EXPECT_EQ(dialog.calls, expected);
}

// The sink is a plain function without state of its own, so the lines go to a variable outside the
// test, which has to clear it before use.
std::vector<std::pair<DiskLogKind, std::wstring>> loggedLines;
void keepLine(DiskLogKind kind, const std::wstring& text) { loggedLines.emplace_back(kind, text); }

// KESTRIX_DRIVES entries that give no drive (a missing folder, a file, a second C) are each
// logged as a warning, and the drives that can be used are still recorded.
TEST_F(FixtureDrives, WarnsOfEachUnusedEntry) {
  const std::string t = tree_.path();
  write("afile", "x");
  // This hides the fixture's value until the test ends, and the map must be reset for it to count.
  // The lower case c names an existing folder, so only the letter, compared without case, can rule
  // it out.
  ScopedEnv drives("KESTRIX_DRIVES", ("C=" + t + "/plain;G=" + t + "/typo;H=" + t + "/afile;c=" + t + "/mnt").c_str());
  resetDriveMapForTests();
  loggedLines.clear();
  setDiskLogSink(&keepLine);
  GlobalData data;
  data.discoverDrives(nullptr);
  // The sink is removed right after discovery, so that later tests do not add to the list.
  setDiskLogSink(nullptr);
  std::vector<std::wstring> roots;
  for (const DriveRecord* record : data.drives().driveRecords()) roots.push_back(record->root);
  EXPECT_EQ(roots, (std::vector<std::wstring>{L"C:\\"}));
  const std::wstring w = utf8ToWide(t);
  // Warnings are expected in letter order, C, G, H, although the c entry stands last in the
  // variable. The entry is quoted as written, while the drive is named in upper case.
  EXPECT_EQ(loggedLines,
            (std::vector<std::pair<DiskLogKind, std::wstring>>{
                {DiskLogKind::brown, L"KESTRIX_DRIVES entry \"c=" + w + L"/mnt\" is not used: drive C: is given by an earlier entry"},
                {DiskLogKind::brown, L"KESTRIX_DRIVES entry \"G=" + w + L"/typo\" is not used: the folder " + w + L"/typo does not exist"},
                {DiskLogKind::brown, L"KESTRIX_DRIVES entry \"H=" + w + L"/afile\" is not used: " + w + L"/afile is not a folder"}}));
}

TEST_F(FixtureDrives, StorageDeviceQuery) {
  // The start values differ from the expected ones, so each check proves that the query wrote its
  // result.
  bool removable = true;
  int bus = -1;
  std::wstring vendor, product, revision, serial = L"kept";
  ASSERT_TRUE(queryStorageDevice(L"D:\\", removable, bus, vendor, product, revision, serial));
  EXPECT_FALSE(removable);
  EXPECT_EQ(bus, 11);
  EXPECT_EQ(vendor + L"|" + product + L"|" + revision + L"|" + serial, L"VEND|PROD||SER123");

  // A failed query still sets removable to false but leaves the serial as it was, so callers
  // cannot take the texts as cleared.
  removable = true;
  serial = L"kept";
  EXPECT_FALSE(queryStorageDevice(L"N:\\", removable, bus, vendor, product, revision, serial));
  EXPECT_FALSE(removable);
  EXPECT_EQ(serial, L"kept");
  EXPECT_FALSE(queryStorageDevice(L"Q:\\", removable, bus, vendor, product, revision, serial)) << "unmapped";
}

// Tabs stay, since only blanks are trimmed. A byte that is not valid UTF-8 becomes 0xF700 plus its
// value, so 0xFF gives 0xF7FF and is not lost.
TEST(DeviceTextTest, TrimsBlanksOnlyAndKeepsUndecodableBytes) {
  EXPECT_EQ(deviceText("  A B  "), L"A B");
  EXPECT_EQ(deviceText("\tA\t"), L"\tA\t");
  EXPECT_EQ(deviceText("   "), L"");
  EXPECT_EQ(deviceText("Caf\xc3\xa9 "), L"Caf\u00e9");
  EXPECT_EQ(deviceText("X\xff"), std::wstring(L"X") + wchar_t(0xF7FF));
}

// A vendor or product that is not empty brings a blank after it and the revision brings none. So
// VEND and PROD without a revision end in a blank, and a missing vendor leaves no blank in front.
TEST(DeviceDescriptionTest, JoinsWithSingleBlanks) {
  struct Case {
    const wchar_t* vendor;
    const wchar_t* product;
    const wchar_t* revision;
    const wchar_t* description;
  } cases[] = {{L"VEND", L"PROD", L"", L"VEND PROD "},
               {L"VEND", L"PROD", L"1.0", L"VEND PROD 1.0"},
               {L"", L"PROD", L"1.0", L"PROD 1.0"},
               {L"", L"", L"1.0", L"1.0"},
               {L"VEND", L"", L"1.0", L"VEND 1.0"},
               {L"", L"", L"", L""}};
  for (const Case& c : cases)
    EXPECT_EQ(DriveRecord::describeDevice(c.vendor, c.product, c.revision), c.description) << c.description;
}

}  // namespace
