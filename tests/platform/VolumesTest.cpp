/*
 * Checks how drive letters, volume details, device details and network names are worked out from a
 * Linux host's mount table, sysfs and udev links. FixtureHost writes these as ordinary files in a
 * temporary folder and points the platform code at them, so most answers do not depend on the
 * machine's own disks. A test that changes the mount table or the drive variables calls
 * resetDriveMapForTests before it reads the map again. The parsing and letter assignment functions
 * are also tested directly, on text and lists handed to them.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/TempTree.h"
#include "support/RootMount.h"
#include "platform/base/LastError.h"
#include "platform/drives/BlockDevice.h"
#include "platform/drives/DriveAssignment.h"
#include "platform/drives/MountTable.h"
#include "platform/drives/Paths.h"
#include "platform/drives/Volumes.h"
#include "support/ScopedEnv.h"

namespace {

// A host in a temporary folder: a mount table, a sysfs tree with a SATA disk (two
// partitions), a USB stick and a non-USB removable card, udev label and UUID links, and the
// folders the mounts name.
class FixtureHost : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string t = tree_.path();
    // Vendor and model keep the padding blanks that disks report, because the device query is
    // expected to return them untrimmed.
    disk("pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0", "sda", "0", {"ATA     ", "Samsung SSD 860 ", "4B6Q"},
         {{"sda1", "8:1"}, {"sda2", "8:2"}});
    // The serial number lies on the USB device's folder 1-2, four levels above the disk's own
    // folder 6:0:0:0, so a query has to climb from the disk to find it.
    tree_.file("sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/idVendor", "0951\n");
    tree_.file("sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/serial", "USBSERIAL42\n");
    disk("pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0", "sdb", "1",
         {"Kingston", " DataTraveler 3.0", ""}, {{"sdb1", "8:17"}});
    // Removable but attached through SATA: this card keeps "removable" and "on USB" apart as two
    // separate facts.
    disk("pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0", "sdc", "1", {"ACME    ", "CardReader", "1.0 "},
         {{"sdc1", "8:33"}});
    // udev writes a blank in a label as \x20, and the volume test expects "DATA DISK" back.
    udevLink("by-label", "DATA\\x20DISK", "sda2");
    udevLink("by-uuid", "1b2c3d4e-5f60-7182-93a4-b5c6d7e8f901", "sda2");
    udevLink("by-label", "STICK", "sdb1");
    udevLink("by-uuid", "ABCD-1234", "sdb1");
    // The folder "my disk" is mounted from 8:49, for which no disk is created in sysfs. It shows
    // what happens when a drive's device details cannot be found.
    for (const char* folder : {"mnt/data", "mnt/bind", "mnt/nfs", "mnt/tmp", "mnt/overlay", "mnt/stick", "mnt/card",
                               "mnt/my disk", "sysroot"})
      tree_.folder(folder);
    writeMountTable(standardTable());
    setHostFactRootsForTests({tree_ / "mountinfo", tree_ / "sys", tree_ / "dev"});
    // The kept letters are stored in this folder as "drives", so each test starts with no kept
    // letters and leaves the user's own alone.
    sysroot_ = std::make_unique<ScopedEnv>("KESTRIX_SYSROOT", (tree_ / "sysroot").c_str());
    // Comes last, so that the next map is built from the roots and variables set above.
    resetDriveMapForTests();
  }
  // The map is reset after the host roots and these two variables are dropped, so a later map is
  // not built from this test's folder.
  void TearDown() override {
    setHostFactRootsForTests({});
    drives_.reset();
    sysroot_.reset();
    resetDriveMapForTests();
  }

  // Eleven mounts, of which six get a letter. proc, tmpfs and overlay get none, mnt/bind repeats
  // device 8:2 with the same root as mnt/data, and the stick gets its letter for mnt/stick
  // although its mount under /run/initramfs comes first. The \040 is the mount table's way of
  // writing a blank.
  std::string standardTable() const {
    const std::string t = tree_.path();
    return "27 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
           "21 27 0:20 / /proc rw - proc proc rw\n"
           "30 27 8:2 / " + t + "/mnt/data rw - ext4 /dev/sda2 rw\n"
           "31 27 8:2 / " + t + "/mnt/bind rw - ext4 /dev/sda2 rw\n"
           "32 27 0:50 / " + t + "/mnt/nfs rw - nfs4 server:/export/home rw,addr=10.0.0.1\n"
           "33 27 0:51 / " + t + "/mnt/tmp rw - tmpfs tmpfs rw\n"
           "34 27 8:17 / /run/initramfs/STICK rw - vfat /dev/sdb1 rw\n"
           "35 27 0:60 / " + t + "/mnt/overlay rw - overlay overlay rw,lowerdir=/a\n"
           "36 27 8:17 / " + t + "/mnt/stick rw - vfat /dev/sdb1 rw\n"
           "37 27 8:33 / " + t + "/mnt/card rw - ext4 /dev/sdc1 rw\n"
           "38 27 8:49 / " + t + "/mnt/my\\040disk rw - ext4 /dev/sdd1 rw\n";
  }
  void writeMountTable(const std::string& text) const { std::ofstream(tree_ / "mountinfo") << text; }

  // Lays out one disk as sysfs does, so that a mount's device number leads to its details. For the
  // stick, sys/dev/block/8:17 links to block/sdb/sdb1; one level up lies sdb/removable, and
  // sdb/device links back to the folder with vendor, model and rev. The identity list must hold
  // those three texts in that order, as they are read without a check.
  void disk(const std::string& devicePath, const std::string& name, const char* removable,
            std::initializer_list<const char*> identity, std::initializer_list<std::pair<const char*, const char*>> parts) {
    const std::string device = "sys/devices/" + devicePath;
    auto it = identity.begin();
    tree_.file(device + "/vendor", std::string(it[0]) + "\n");
    tree_.file(device + "/model", std::string(it[1]) + "\n");
    tree_.file(device + "/rev", std::string(it[2]) + "\n");
    const std::string block = device + "/block/" + name;
    tree_.file(block + "/removable", std::string(removable) + "\n");
    tree_.link(block + "/device", tree_ / device);
    tree_.folder("sys/dev/block");
    tree_.folder("sys/class/block");
    for (const auto& [part, numbers] : parts) {
      // In sysfs this attribute is present on partitions and not on whole disks; here each
      // partition gets the same number.
      tree_.file(block + "/" + part + "/partition", "1\n");
      tree_.link(std::string("sys/dev/block/") + numbers, tree_ / (block + "/" + part));
    }
  }
  // The link points at dev/sda2 or dev/sdb1, which the fixture does not create, so a lookup cannot
  // count on the device node being there.
  void udevLink(const std::string& kind, const std::string& name, const std::string& device) {
    tree_.folder("dev/disk/" + kind);
    tree_.link("dev/disk/" + kind + "/" + name, "../../" + device);
  }
  std::string mnt(const std::string& name) const { return tree_ / ("mnt/" + name); }

  TempTree tree_;
  ScopedEnv noDrives_{"KESTRIX_DRIVES", nullptr};  // the map comes from the fixture's mount table
  std::unique_ptr<ScopedEnv> sysroot_;
  std::unique_ptr<ScopedEnv> drives_;
};

// Writes the map as one line, such as "C=/:fixed;D=/data:fixed;", so a comparison covers letters,
// folders, types and order at once.
std::string describe(const std::vector<DriveMapEntry>& map) {
  std::string text;
  for (const DriveMapEntry& drive : map) text += char(drive.letter) + ("=" + drive.hostRoot + ":" + drive.type + ";");
  return text;
}

TEST_F(FixtureHost, MountTableParsing) {
  // The second mount has two optional fields, shared:3 and master:1, before the lone dash. The
  // file system type must therefore be found after the dash and not at a fixed position. The
  // broken line in between is dropped without ending the parse.
  std::istringstream text("36 27 8:17 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\nbroken line\n"
                          "37 27 0:50 / /srv rw shared:3 master:1 - nfs4 host:/x rw\n");
  const std::vector<MountEntry> table = parseMountInfo(text);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].mountPoint, "/media/usb stick");
  EXPECT_EQ(table[0].minor, 17u);
  EXPECT_EQ(table[1].fsType, "nfs4");
  EXPECT_EQ(table[1].source, "host:/x");
  // The match goes by whole path components: /srv contains /srv/a/b but not /srvx. With no root
  // line in this table, /srvx lies in no mount at all.
  EXPECT_EQ(mountContaining(table, "/srv/a/b")->source, "host:/x");
  EXPECT_EQ(mountContaining(table, "/srvx"), nullptr);
}

TEST_F(FixtureHost, DefaultMapFromTheMountTable) {
  EXPECT_EQ(describe(driveMap()), "C=" + rootMountPoint + ":fixed;D=" + mnt("data") + ":fixed;E=" + mnt("nfs") + ":remote;F=" + mnt("stick") +
                                      ":removable-usb;G=" + mnt("card") + ":removable;H=" + mnt("my disk") + ":fixed;");
  wchar_t roots[64];
  // Each root takes four characters with its zero, so six drives give 24; the zero that closes the
  // list is not counted.
  EXPECT_EQ(GetLogicalDriveStringsW(64, roots), 24u);
  EXPECT_EQ(std::wstring(roots, 25), std::wstring(L"C:\\\0D:\\\0E:\\\0F:\\\0G:\\\0H:\\\0\0", 25));
  // A buffer of 24 has no room for the closing zero, so the call returns the size it needs, 25,
  // instead of the length written.
  EXPECT_EQ(GetLogicalDriveStringsW(24, roots), 25u);
}

// The answers expected for one drive root. The serial is 0 where the fixture has no UUID link for
// the device.
struct VolumeCase {
  const wchar_t* root;
  UINT type;
  const char* label;  // null: the drive's host folder
  const wchar_t* fileSystem;
  DWORD serial;
};

class FixtureVolumes : public FixtureHost, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(FixtureVolumes, TypeLabelSerialAndSpace) {
  const VolumeCase& c = GetParam();
  EXPECT_EQ(GetDriveTypeW(c.root), c.type);
  wchar_t label[261], fileSystem[261];
  // Starts at 1 so that an expected serial of 0 proves that the call wrote it.
  DWORD serial = 1, nameLength = 0, flags = 0;
  ASSERT_TRUE(GetVolumeInformationW(c.root, label, 261, &serial, &nameLength, &flags, fileSystem, 261));
  const DriveMapEntry* drive = findDrive(c.root[0]);
  ASSERT_NE(drive, nullptr);
  const std::string expectedLabel = c.label ? c.label : drive->hostRoot;
  // Widening byte by byte is enough only because the expected labels and folders are plain ASCII.
  EXPECT_EQ(std::wstring(label), std::wstring(expectedLabel.begin(), expectedLabel.end()));
  EXPECT_STREQ(fileSystem, c.fileSystem);
  EXPECT_EQ(serial, c.serial);
  EXPECT_GT(nameLength, 0u);
  ULARGE_INTEGER available, total, free;
  ASSERT_TRUE(GetDiskFreeSpaceExW(c.root, &available, &total, &free));
  struct statvfs space;
  ASSERT_EQ(::statvfs(drive->hostRoot.c_str(), &space), 0);
  // Only the total is compared exactly, since free space can change between the two calls. One
  // factor is widened first so that the product is computed in 64 bits.
  EXPECT_EQ(total.QuadPart, ULONGLONG(space.f_blocks) * space.f_frsize);
  EXPECT_LE(available.QuadPart, free.QuadPart);
}

// The serial is the last eight hex digits of the UUID: ...b5c6d7e8f901 gives 0xD7E8F901, and
// ABCD-1234 gives 0xABCD1234. F: is given without its backslash, to show that both forms of a root
// are accepted.
INSTANTIATE_TEST_SUITE_P(Drives, FixtureVolumes,
                         ::testing::Values(VolumeCase{L"C:\\", DRIVE_FIXED, nullptr, L"EXT4", 0},
                                           VolumeCase{L"D:\\", DRIVE_FIXED, "DATA DISK", L"EXT4", 0xD7E8F901},
                                           VolumeCase{L"E:\\", DRIVE_REMOTE, nullptr, L"NFS4", 0},
                                           VolumeCase{L"F:", DRIVE_REMOVABLE, "STICK", L"VFAT", 0xABCD1234},
                                           VolumeCase{L"G:\\", DRIVE_REMOVABLE, nullptr, L"EXT4", 0},
                                           VolumeCase{L"H:\\", DRIVE_FIXED, nullptr, L"EXT4", 0}));

TEST_F(FixtureHost, VolumeInformationFailures) {
  wchar_t fileSystem[4];
  EXPECT_FALSE(GetVolumeInformationW(L"Z:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // "EXT4" needs five characters with its zero, so a buffer of four is one too short.
  EXPECT_FALSE(GetVolumeInformationW(L"D:\\", nullptr, 0, nullptr, nullptr, nullptr, fileSystem, 4));
  EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);
  EXPECT_EQ(GetDriveTypeW(L"Z:\\"), DRIVE_NO_ROOT_DIR);
  // A folder on an existing drive is not a root, and gets the same answer as a letter that is not
  // mapped.
  EXPECT_EQ(GetDriveTypeW(L"D:\\data"), DRIVE_NO_ROOT_DIR);
  EXPECT_FALSE(SetVolumeLabelW(L"D:\\", L"NEW"));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

// One root and the descriptor expected for it; where ok is false, the fields after it are not
// compared.
struct DeviceCase {
  const wchar_t* root;
  bool ok;
  bool removable;
  DWORD bus;
  const char* vendor;
  const char* product;
  const char* revision;
  const char* serial;
};

class FixtureDevices : public FixtureHost, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(FixtureDevices, StorageDeviceQuery) {
  const DeviceCase& c = GetParam();
  StorageDeviceDescriptor device;
  // BOOL is an integer type, so it is turned into a bool before it is compared with ok.
  ASSERT_EQ(queryStorageDeviceDescriptor(c.root, &device) != FALSE, c.ok);
  if (!c.ok) {
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    return;
  }
  EXPECT_EQ(device.removableMedia, c.removable);
  EXPECT_EQ(device.busType, c.bus);
  EXPECT_EQ(device.vendorId, c.vendor);
  EXPECT_EQ(device.productId, c.product);
  EXPECT_EQ(device.productRevision, c.revision);
  EXPECT_EQ(device.serialNumber, c.serial);
}

// Only the line feed of each sysfs file is dropped; padding stays, as in "ATA     ". D: and G:
// have no serial because the fixture writes one for the USB device alone. E: is a network mount
// and H: has no disk in sysfs, so both queries are expected to fail.
INSTANTIATE_TEST_SUITE_P(
    Drives, FixtureDevices,
    ::testing::Values(DeviceCase{L"D:\\", true, false, BusTypeSata, "ATA     ", "Samsung SSD 860 ", "4B6Q", ""},
                      DeviceCase{L"F:\\", true, true, BusTypeUsb, "Kingston", " DataTraveler 3.0", "", "USBSERIAL42"},
                      DeviceCase{L"G:\\", true, true, BusTypeSata, "ACME    ", "CardReader", "1.0 ", ""},
                      DeviceCase{L"E:\\", false, false, 0, "", "", "", ""},
                      DeviceCase{L"H:\\", false, false, 0, "", "", "", ""}));

TEST_F(FixtureHost, UniversalNameOfTheNetworkDrive) {
  // The structure is written at the start of the buffer, with its strings behind it, so the bytes
  // need the structure's alignment.
  alignas(REMOTE_NAME_INFOW) char buffer[1024];
  DWORD size = sizeof buffer;
  ASSERT_EQ(WNetGetUniversalNameW(L"E:\\docs\\a.txt", REMOTE_NAME_INFO_LEVEL, buffer, &size), ERROR_SUCCESS);
  const auto* info = reinterpret_cast<const REMOTE_NAME_INFOW*>(buffer);
  // The source server:/export/home becomes \\server\export\home, and the universal name is that
  // connection followed by the rest of the path, \docs\a.txt.
  EXPECT_STREQ(info->lpUniversalName, L"\\\\server\\export\\home\\docs\\a.txt");
  EXPECT_STREQ(info->lpConnectionName, L"\\\\server\\export\\home");
  EXPECT_STREQ(info->lpRemainingPath, L"\\docs\\a.txt");
  // The size is both input and output, so it is set again before each call.
  size = sizeof buffer;
  ASSERT_EQ(WNetGetUniversalNameW(L"E:\\", UNIVERSAL_NAME_INFO_LEVEL, buffer, &size), ERROR_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<const UNIVERSAL_NAME_INFOW*>(buffer)->lpUniversalName, L"\\\\server\\export\\home\\");
  // Eight bytes hold no more than the structure's one pointer on a 64-bit system. The call fails
  // and puts the size it needs into the same variable.
  size = 8;
  EXPECT_EQ(WNetGetUniversalNameW(L"E:\\", UNIVERSAL_NAME_INFO_LEVEL, buffer, &size), ERROR_MORE_DATA);
  EXPECT_GT(size, 8u);
  size = sizeof buffer;
  EXPECT_EQ(WNetGetUniversalNameW(L"D:\\", REMOTE_NAME_INFO_LEVEL, buffer, &size), ERROR_NOT_CONNECTED);
}

TEST_F(FixtureHost, AssignmentIsKeptAndSharedWithASecondProcess) {
  // Must come before the file is read, because building the map is what writes it.
  const std::string first = describe(driveMap());
  std::ifstream kept(tree_ / "sysroot/drives");
  std::stringstream text;
  text << kept.rdbuf();
  EXPECT_EQ(text.str(), "C=" + rootMountPoint + "\nD=" + mnt("data") + "\nE=" + mnt("nfs") + "\nF=" + mnt("stick") + "\nG=" + mnt("card") +
                            "\nH=" + mnt("my disk") + "\n");
  const pid_t child = ::fork();
  if (child == 0) {
    // The child inherits the parent's map in memory. Dropping it makes the child build its own,
    // from the kept letters. It leaves through _exit so that no destructor runs there and removes
    // the temporary folder the parent still uses.
    resetDriveMapForTests();
    ::_exit(describe(driveMap()) == first ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // Mounts in another order, the stick gone and a new disk: every kept letter stays, the new
  // disk takes a letter no kept line names.
  const std::string t = tree_.path();
  tree_.folder("mnt/new");
  writeMountTable("27 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                  "37 27 8:33 / " + t + "/mnt/card rw - ext4 /dev/sdc1 rw\n"
                  "39 27 8:65 / " + t + "/mnt/new rw - ext4 /dev/sde1 rw\n"
                  "30 27 8:2 / " + t + "/mnt/data rw - ext4 /dev/sda2 rw\n");
  resetDriveMapForTests();
  EXPECT_EQ(describe(driveMap()), "C=" + rootMountPoint + ":fixed;D=" + mnt("data") + ":fixed;G=" + mnt("card") + ":removable;I=" + mnt("new") + ":fixed;");
}

// Whether a folder is a mount point: the kernel's mount-root attribute where the record has it,
// else the mount table; another device alone (a btrfs subvolume not mounted) is no mount point.
TEST_F(FixtureHost, MountPointsByAttributeElseByTheMountTable) {
  // With the attribute known, it decides alone: "data" is in the mount table and still comes out
  // false when the attribute says so. "bind" has no drive letter but is a mount point all the
  // same.
  const struct {
    const char* folder;
    bool attributeKnown, mountRoot, expected;
  } cases[] = {{"data", true, true, true},    {"data", true, false, false}, {"data", false, false, true},
               {"bind", false, false, true},  {"card", false, false, true}, {"new", false, false, false}};
  tree_.folder("mnt/new");
  // Each folder is asked for twice, by name relative to this descriptor and by absolute path, and
  // both must give the same answer.
  const int folder = ::open(mnt("").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // Filled by hand, so that the case without the attribute can be tested on a kernel that
    // supports it.
    struct statx sx = {};
    sx.stx_mode = S_IFDIR | 0755;
    // The mask says whether the attribute is known at all; a clear attribute bit means "no mount
    // root" only when its mask bit is set.
    sx.stx_attributes_mask = c.attributeKnown ? STATX_ATTR_MOUNT_ROOT : 0;
    sx.stx_attributes = c.mountRoot ? STATX_ATTR_MOUNT_ROOT : 0;
    EXPECT_EQ(isMountPoint(sx, folder, c.folder), c.expected);
    EXPECT_EQ(isMountPoint(sx, AT_FDCWD, mnt(c.folder).c_str()), c.expected);
  }
  ::close(folder);
}

// Mount tables of ordinary desktops, each after a root line, and the letters they give ("TREE"
// stands for the fixture's folder).
struct DesktopCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  const char* table;
  const char* map;
};

class DesktopMounts : public FixtureHost, public ::testing::WithParamInterface<DesktopCase> {};

TEST_P(DesktopMounts, EveryMountOfAQualifyingFileSystemGetsALetterButBindMounts) {
  const auto inTree = [this](std::string text) {
    for (size_t at; (at = text.find("TREE")) != std::string::npos;) text.replace(at, 4, tree_.path());
    return text;
  };
  // Must exist as a regular file, so that the mount on TREE/hosts can be recognised as one on a
  // file and not on a folder.
  tree_.file("hosts", "127.0.0.1 localhost\n");
  std::istringstream text(inTree(std::string("27 1 8:1 / / rw - ext4 /dev/sda1 rw\n") + GetParam().table));
  // Empty, so no earlier assignment reserves a letter and the mounts after the root start at D.
  std::vector<DriveLetterLine> kept;
  EXPECT_EQ(describe(assignDriveLetters(parseMountInfo(text), kept)), inTree("C=" + rootMountPoint + ":fixed;" + GetParam().map));
}

// In the "bind" case, /srv/data repeats 8:2 with root / and /mnt/root repeats the root mount's
// 8:1, so neither gets a letter; /music of 8:2 is another root and gets E. In "runMedia", 8:17 is
// the fixture's USB stick, while 8:97 has no disk in sysfs and is still expected to be removable.
INSTANTIATE_TEST_SUITE_P(
    Table, DesktopMounts,
    ::testing::Values(
        // btrfs: subvolumes of one device, told apart by their mount roots.
        DesktopCase{"btrfs", "28 27 0:31 /@home /home rw - btrfs /dev/nvme0n1p2 rw\n"
                             "29 27 0:31 /@snapshots /.snapshots rw - btrfs /dev/nvme0n1p2 rw\n",
                    "D=/home:fixed;E=/.snapshots:fixed;"},
        // ZFS datasets have no device source.
        DesktopCase{"zfs", "28 27 0:45 / /home/ann rw - zfs rpool/USERDATA/ann_k3j2 rw\n", "D=/home/ann:fixed;"},
        // udisks' sticks on Fedora and Arch; the user's folder itself and other /run mounts get none.
        DesktopCase{"runMedia", "28 27 8:17 / /run/media/ann/STICK rw - vfat /dev/sdb1 rw\n"
                                "29 27 8:97 / /run/media/ann/CARD\\040A rw - exfat /dev/sdg1 rw\n"
                                "30 27 8:98 / /run/media/ann rw - ext4 /dev/sdg2 rw\n"
                                "31 27 8:99 / /run/mount/x rw - ext4 /dev/sdg3 rw\n",
                    "D=/run/media/ann/STICK:removable-usb;E=/run/media/ann/CARD A:removable;"},
        // A bind mount of a mount with a letter repeats it; one of a sub-folder is a mount of its own.
        DesktopCase{"bind", "28 27 8:2 / /data rw - ext4 /dev/sda2 rw\n"
                            "29 27 8:2 / /srv/data rw - ext4 /dev/sda2 rw\n"
                            "30 27 8:1 / /mnt/root rw - ext4 /dev/sda1 rw\n"
                            "31 27 8:2 /music /home/ann/Music rw - ext4 /dev/sda2 rw\n",
                    "D=/data:fixed;E=/home/ann/Music:fixed;"},
        // Containers mount single files (/etc/hosts) from the host's disk: no drive.
        DesktopCase{"fileMount", "28 27 8:1 /var/lib/docker/containers/c1/hosts TREE/hosts rw - ext4 /dev/sda1 rw\n"
                                 "29 27 8:2 / TREE/mnt/data rw - ext4 /dev/sda2 rw\n",
                    "D=TREE/mnt/data:fixed;"}),
    [](const ::testing::TestParamInfo<DesktopCase>& info) { return std::string(info.param.name); });

TEST(DriveAssignment, LettersRunOutThenAbsentMountsGiveTheirsBack) {
  std::vector<MountEntry> mounts{{8, 1, "/", "/", "ext4", "/dev/sda1"}};
  std::vector<DriveLetterLine> kept;
  // Fills all 23 letters from D to Z with folders that are not mounted. Together with C for the
  // root, no letter is left for /new.
  for (wchar_t letter = L'D'; letter <= L'Z'; ++letter) kept.push_back({letter, "/gone/" + std::to_string(letter)});
  mounts.push_back({8, 2, "/", "/new", "ext4", "/dev/sda2"});
  const std::vector<DriveMapEntry> map = assignDriveLetters(mounts, kept);
  ASSERT_EQ(map.size(), 2u);
  // The first absent mount gives up its letter. Its line is removed and the new one goes to the
  // end of the list, so the count is 23 - 1 + 1, plus the line for C.
  EXPECT_EQ(map[1].letter, L'D');
  EXPECT_EQ(map[1].hostRoot, "/new");
  EXPECT_EQ(kept.back().hostRoot, "/new");
  EXPECT_EQ(kept.size(), 24u);  // with C
}

TEST_F(FixtureHost, ExplicitDriveTypes) {
  tree_.folder("a");
  tree_.folder("c");
  // Each entry is a letter, a folder and an optional type; C has none and is expected to be fixed.
  // D and E name the same folder with different types, so the type must come from the entry and
  // not from the mount.
  drives_ = std::make_unique<ScopedEnv>(
      "KESTRIX_DRIVES", ("C=" + (tree_ / "c") + ";D=" + mnt("data") + ":fixed;E=" + mnt("data") + ":removable-usb;F=" + mnt("card") +
                         ":removable;N=" + mnt("nfs") + ":remote;R=" + (tree_ / "nodisc") + ":cdrom;M=" + mnt("tmp") +
                         ":ramdisk")
                            .c_str());
  // The variable was set after SetUp, so the map has to be built anew to take it in.
  resetDriveMapForTests();
  const struct {
    const wchar_t* root;
    UINT type;
  } cases[] = {{L"C:\\", DRIVE_FIXED},     {L"D:\\", DRIVE_FIXED},  {L"E:\\", DRIVE_REMOVABLE}, {L"F:\\", DRIVE_REMOVABLE},
               {L"N:\\", DRIVE_REMOTE},    {L"R:\\", DRIVE_CDROM},  {L"M:\\", DRIVE_RAMDISK}};
  for (const auto& c : cases) EXPECT_EQ(GetDriveTypeW(c.root), c.type);
  StorageDeviceDescriptor device;
  // The folder behind E lies on the SATA disk, yet the descriptor follows the declared type and
  // reports a removable USB device.
  ASSERT_TRUE(queryStorageDeviceDescriptor(L"E:\\", &device));
  EXPECT_TRUE(device.removableMedia);
  EXPECT_EQ(device.busType, BusTypeUsb);
  ASSERT_TRUE(queryStorageDeviceDescriptor(L"F:\\", &device));
  EXPECT_TRUE(device.removableMedia);
  EXPECT_NE(device.busType, BusTypeUsb);
  // The folder "nodisc" is never created, so the drive answers like a disc drive with no disc in
  // it.
  EXPECT_FALSE(GetVolumeInformationW(L"R:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
}

}  // namespace

// A mount point may hold a line feed (mountinfo's \012) or end in a carriage return: its line
// would forge another letter or read back as another folder, so it is not kept.
TEST(DriveAssignment, AFolderWithALineBreakIsNotKept) {
  // Unescaped, the second mount point holds a line feed. Written as it stands, it would give the
  // line "D=/mnt/a" and then "Z=/etc", a drive nobody mounted.
  std::istringstream table("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                           "21 20 8:2 / /mnt/a\\012Z=/etc rw - ext4 /dev/sda2 rw\n");
  std::vector<DriveLetterLine> kept;
  // The mount still gets its letter for now; only its line in the kept file is left out.
  ASSERT_EQ(assignDriveLetters(parseMountInfo(table), kept).size(), 2u);
  kept.push_back({L'E', "/mnt/b\r"});
  kept.push_back({L'F', "/mnt/c\rd"});
  std::ostringstream out;
  writeDriveAssignment(out, kept);
  std::istringstream in(out.str());
  const std::vector<DriveLetterLine> back = parseDriveAssignment(in);
  // Of the four kept lines, D has a line feed and E ends in a carriage return, so both are left
  // out. C stays, and so does F, whose carriage return lies inside the name.
  ASSERT_EQ(back.size(), 2u) << out.str();
  EXPECT_EQ(back[0].hostRoot, "/");
  EXPECT_EQ(back[1].hostRoot, "/mnt/c\rd");
}
