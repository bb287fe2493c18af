// Writes the committed seed corpora of the fuzz targets, each made by the code whose
// reader the target feeds: fuzz_seeds <fuzz folder>
#include <fstream>
#include <sstream>
#include <string>

#include "StoreSpace.h"
#include "ViewSpace.h"
#include "app/SettingsStore.h"
#include "graph/ActualProperties.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "disk/ChangeFile.h"
#include "disk/SharedBlock.h"
#include "platform/drives/DriveAssignment.h"
#include "platform/registry/RegistryHive.h"
#include "platform/services/ServiceRecord.h"
#include "service/ServiceSettings.h"

namespace {

// Set by main before the first seed function runs; seed and the two functions that save XML build
// their paths from it.
std::string folder;

// The corpus/<target> folder has to exist already, since opening a stream creates the file but no
// folders. Binary mode keeps bytes such as CR LF as given, and the temporary stream closes at the
// end of the statement, so the file is complete on return.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
  std::ofstream(folder + "/corpus/" + target + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
}

// A drive's graph: a root folder with two folders below it, one of them named oddly.
void fillDrive(StoreSpace& store) {
  qk::Space& space = store.space();
  qk::Graph* graph = space.graphFactory().createGraph();
  const auto name = store.data.schema().propertyIndex[PropertySchema::vertexName];
  // The third name puts a non-ASCII letter, a blank, quotes, a comma and '#' into one value, which
  // both the text and the XML writer must carry.
  const wchar_t* const names[] = {L"C:\\", L"Users", L"K\u00f6ln \"x\",#"};
  qk::Vertex* folders[3];
  for (int i = 0; i < 3; ++i) {
    folders[i] = space.vertexFactory().createVertex();
    folders[i]->ownProperties()->at<qk::Name>(name).set(names[i]);
  }
  graph->addEdge(space.edgeFactory().createEdge(folders[0], folders[1]));
  graph->addEdge(space.edgeFactory().createEdge(folders[0], folders[2]));
  graph->graphProperties()->at<qk::Name>(store.data.schema().propertyIndex[PropertySchema::graphName]).set(L"C:\\");
  graph->updateIncidenceLists(true);
}

void spaceSeeds() {
  // Each pass builds a new StoreSpace, so the empty seed still has the formal sets and registered
  // properties but not fillDrive's graph.
  for (bool filled : {false, true}) {
    StoreSpace store;
    if (filled) fillDrive(store);
    std::ostringstream text;
    store.space().writeText(text);
    seed("fuzz_space_text", filled ? "drive.qk" : "empty.qk", text.str());
    // saveXml takes a path and writes the file itself, so this seed does not go through seed().
    const std::string xml = folder + "/corpus/fuzz_space_xml/" + (filled ? "drive.xml" : "empty.xml");
    store.space().saveXml(xml);
  }
}

void hiveSeeds() {
  RegistryHive hive(L"HKEY_CURRENT_USER");
  const std::wstring key = L"Software\\Brelvox\\Kestrix\\Settings";
  hive.createKey(key);
  hive.setValue(key, {L"MaxLines", REG_DWORD, 1000, L""});
  // One value with a line feed, quotes, a tab, a backslash, a non-ASCII letter and a control
  // character, so the seed holds whatever form the hive writer gives each of them.
  hive.setValue(key, {L"IgnoreList", REG_SZ, 0, L"$*\n\"Temp\"\t\\x \u00e9\x01"});
  hive.setValue(key, {L"", REG_SZ, 0, L"default"});
  hive.createKey(L"Software\\Brelvox\\Other");
  std::ostringstream out;
  hive.write(out);
  seed("fuzz_registry_hive", "settings.reg", out.str());
}

void viewSeeds() {
  ViewSpace fixture;
  seed("fuzz_view_text", "three.qk", fixture.text());
  fixture.space->saveXml(folder + "/corpus/fuzz_view_xml/three.xml", fixture.view.get());
}

// A hive holding one key with the given values.
std::string hiveText(const wchar_t* root, const std::wstring& key, const std::vector<RegistryValue>& values) {
  // The key path is relative to the root, so callers pass the root's name apart from it.
  RegistryHive hive(root);
  hive.createKey(key);
  for (const RegistryValue& value : values) hive.setValue(key, value);
  std::ostringstream out;
  hive.write(out);
  return out.str();
}

// The settings as a save writes them: the defaults, and a record with histories, dates and
// a damping of its own.
void settingsSeeds() {
  Settings changed;
  // The values stay within what the settings target checks after a load: distinct histories of at
  // most ten entries, a damping in [0.5, 1.5] and a scan depth of at least 1.
  changed.find.FindHistory = {L"*.txt", L"K\u00f6ln"};
  changed.findDup.FindDupHistory = {L"IMG_\\d+\\.JPG"};
  changed.find.DateFrom = wxDateTime(1, wxDateTime::Mar, 2024);
  changed.layout.RadialLayout_Damping = 1.25f;
  changed.scan.StartUpScanDepth = 7;
  for (bool defaults : {true, false}) {
    std::vector<RegistryValue> values;
    // isNumber picks the registry type: numbers become REG_DWORD with an empty text, the others
    // REG_SZ with a zero number.
    for (const SettingsStore::StoredValue& value : SettingsStore::storedValues(defaults ? Settings() : changed))
      values.push_back(value.isNumber ? RegistryValue{value.name, REG_DWORD, static_cast<DWORD>(value.number), L""}
                                      : RegistryValue{value.name, REG_SZ, 0, value.text});
    seed("fuzz_gui_settings", defaults ? "defaults.reg" : "changed.reg",
         hiveText(L"HKEY_CURRENT_USER", L"Software\\Brelvox\\Kestrix\\Settings", values));
  }
  seed("fuzz_service_settings", "service.reg",
       hiveText(L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Brelvox\\Kestrix\\Service",
                {{L"PollingFrequency", REG_DWORD, 30, L""},
                 {L"Verbose", REG_DWORD, 1, L""},
                 {L"IgnoreList", REG_SZ, 0, defaultIgnoreList}}));
}

void textSeeds() {
  using namespace std::string_literals;
  // The s suffix keeps the 0x00 bytes; a plain literal would end at the first one. The first byte
  // modulo 3 picks the target's check, here 0 for host names, and the lone 0xff makes the name
  // invalid UTF-8.
  seed("fuzz_names_paths", "name", "\x00K\xc3\xb6ln\\\x01\xff"s);
  // The literal is split after \x01 because a hex escape takes every hex digit that follows:
  // "\x01C" would be the single byte 0x1C. The splits before B, a and f below have the same
  // reason.
  seed("fuzz_names_paths", "windows", "\x01" "C:\\x\\..\\y/"s);
  seed("fuzz_names_paths", "prefixed", "\x01\\\\?\\D:\\a"s);
  // The path lies under two drives of the target's map, C=/srv/a and the deeper D=/srv/a/deep, and
  // its last name starts with a colon.
  seed("fuzz_names_paths", "host", "\x02/srv/a/deep/z/:q"s);
  // First byte 0 selects prefix "-" and separator "=". The arguments after the program's name are
  // -rescanall, -enable=A, B and -r5.
  seed("fuzz_args", "gui", "\x00Kestrix64\x00-rescanall\x00-enable=A\x00" "B\x00-r5"s);
  // This target has no choice byte: the text starts directly with the program's path.
  seed("fuzz_program_args", "gui", "/opt/kestrix/Kestrix64\x00-rescan\x00-verbose=1\x00-defaultLayoutx\x00-?"s);
  seed("fuzz_program_args", "service", "KestrixService\x00-Install\x00-descr=Watches the disks\x00-q\x00-x"s);
  // Flags, then sizes (KB) and dates (days from 1601), then the pattern and the names.
  const std::string bounds = "\x40\x00\x00\x00" "\x00\x10\x00\x00" "\x00\xe0\x01\x00" "\x00\x00\x00\x80"s;
  seed("fuzz_search_criteria", "wildcard", "\x00"s + bounds + "*.T?T\x00notes.txt\x00" "a.tmt\x00K\xc3\xb6ln"s);
  seed("fuzz_search_criteria", "regex", "\x01"s + bounds + "img_\\d+\\.jpg\x00IMG_0001.JPG\x00img_x.jpg"s);
  // Nested repetition over 250 letters a with no b to end on: a backtracking matcher can try
  // exponentially many splits before it gives up.
  seed("fuzz_search_criteria", "backtracking", "\x01"s + bounds + "(a+)+b\x00"s + std::string(250, 'a'));
  // First byte 5 gives 5 & 3 = 1, prefix "/", and (5 >> 2) & 3 = 1, separator ":", so /e:x is an
  // option with a value.
  seed("fuzz_args", "slash", "\x05/usr/bin/KestrixService\x00/e:x\x00/hidden\x00" "free"s);
}

// A block as the service leaves it: running, polled every 5 s, two letters announced and an
// ignore list the GUI wrote; and the same block cut short with its lock word planted.
void blockSeeds() {
  // The braces matter: the struct's bytes are written out raw, so fields not set below must not
  // hold stray memory. The seed follows this build's layout of SharedBlock.
  SharedBlock block{};
  block.serviceRunning = 1;
  block.guiListening = 1;
  block.pollingFrequency = 5;
  block.changedDriveCount = 2;
  block.changedDrives[0] = u'C';
  block.changedDrives[1] = u'E';
  block.ignoreListChanged = 1;
  const std::u16string list = u"$RECYCLE.BIN\nSYSTEM VOLUME INFORMATION\n*.TMP";
  // copy adds no terminator and does not check the array's size, so the list must stay shorter
  // than ignoreList.
  list.copy(block.ignoreList, list.size());
  const std::string bytes(reinterpret_cast<const char*>(&block), sizeof block);
  seed("fuzz_shared_block", "running", bytes);
  std::string locked = bytes.substr(0, 80);
  // The lock word is at the start of the block, so changing byte 0 is enough to plant it.
  locked[0] = 1;
  seed("fuzz_shared_block", "locked_cut", locked);
}

void changeSeeds() {
  std::ostringstream file;
  writeChangeRecords(file, {{L"C:\\Users\\Public\\", 1765700000, 0}, {L"C:\\Caf\u00e9", 1765700001, 1},
                            {L"C:\\a\\b\\c\\d\\e\\f", 1765700002, 0}});
  seed("fuzz_change_file", "saved", "\x00" + file.str());
  using namespace std::string_literals;
  // First byte 0 is even, so the rest is read as a change file: path, time and flag on a line
  // each. The second record has a negative time and a flag other than 0 or 1.
  seed("fuzz_change_file", "lf_only", "\x00\\Users\n5\n0\nC:\\x\n-3\n7"s);
  seed("fuzz_change_file", "names", "\x01Users\\K\xc3\xb6ln\x00" "a\nb\\c\x00\x85\x01\x02"s);
}

void driveSeeds() {
  std::ostringstream drives;
  writeDriveAssignment(drives, {{L'C', "/"}, {L'D', "/srv/data"}, {L'E', "/media/stick"}});
  seed("fuzz_drives_file", "drives", drives.str());
  // CR LF line ends with a lower-case letter, D given twice and a digit as letter; the target
  // accepts at most one line per letter, and only A to Z.
  seed("fuzz_drives_file", "crlf", "c=/\r\nD=/srv/data\r\nD=/again\r\n1=/x\r\n");
  // The lines differ in their optional fields before the lone "-": none, one or two. \040 is the
  // kernel's octal form of a blank in a mount point, and the doubled backslash puts it into the
  // seed undecoded.
  seed("fuzz_mount_table", "desktop",
       "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
       "30 22 8:3 / /home rw - ext4 /dev/sda3 rw\n"
       "31 22 0:50 /sub /srv/bt\\040vol rw - btrfs /dev/sdb1 rw,subvol=/sub\n"
       "32 22 0:51 / /net/share rw shared:9 master:2 - nfs4 server:/export rw\n"
       "33 22 8:17 / /run/media/ann/STICK rw - vfat /dev/sdb1 rw\n"
       "34 22 0:5 / /proc rw - proc proc rw\n");
}

void statusSeeds() {
  StoredStatus running;
  running.status.dwCurrentState = SERVICE_RUNNING;
  running.status.dwControlsAccepted = 5;
  running.pid = 4242;
  running.started = 123456;
  seed("fuzz_service_status", "running", storedStatusText(running));
  // Holds a pid above the 32-bit range (4294967295), a negative exit code, an empty value, a line
  // that is only "=" and one without "=".
  seed("fuzz_service_status", "odd", "state=START_PENDING\npid=99999999999\nexit=-1\nwaithint=\n=\nx\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Without an argument the folder is relative to the working directory.
  folder = argc > 1 ? argv[1] : "fuzz";
  spaceSeeds();
  hiveSeeds();
  settingsSeeds();
  viewSeeds();
  textSeeds();
  blockSeeds();
  changeSeeds();
  driveSeeds();
  statusSeeds();
  return 0;
}
