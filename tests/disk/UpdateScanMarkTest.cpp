// Marks made on a folder while an update scan reads it: the change intake's records and the
// diagram's marks (the store's setFolderUpToDate) land between the folder's listing and its
// being set up to date, and the folder must stay marked for the next scan.
#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "UpdateScanFixture.h"
#include "disk/ChangeIntake.h"
#include "disk/DriveGraphUpdateScan.h"
#include "disk/PathElements.h"

namespace {

// What delivers the mark, and when.
enum class Marker { changeRecord, recordBelowAMissingFolder, diagramMark };
enum class Moment { whileASubfolderIsListed, afterTheFolderWithoutSubfoldersIsListed };

struct MarkCase {
  const char* name;
  Marker marker;
  Moment moment;
  const wchar_t* folder;  // the folder marked (and grown), below the drive's root
};

// The hooks are plain functions: they reach the test through these.
std::wstring markTrigger;          // the search path or folder path that delivers the mark
std::function<void()> deliverMark;  // run once, by the first hook call that meets the trigger
std::atomic<bool> markDelivered{false};

void deliverOnce(const std::wstring& at) {
  if (at == markTrigger && !markDelivered.exchange(true)) deliverMark();
}

class UpdateScanMarkTest : public UpdateScanTest, public ::testing::WithParamInterface<MarkCase> {
 protected:
  // The folder's file grows and the mark is made, as the service and the listener would.
  void growAndMark(const MarkCase& marking) {
    std::ofstream(host(marking.folder) + "/grown", std::ios::binary | std::ios::app) << std::string(40, 'g');
    std::lock_guard<std::recursive_mutex> lock(panel_.diagramMutex());
    qk::Vertex* target = verticesByPath(data_, *c_).at(marking.folder);
    if (marking.marker == Marker::diagramMark) {
      data_.scans().setFolderUpToDate(*c_, target, false);
      return;
    }
    std::wstring path = std::wstring(L"C:\\") + marking.folder + L"\\";
    if (marking.marker == Marker::recordBelowAMissingFolder) path += L"notyet\\";
    ChangeIntake::ChangeLists lists;
    ChangeIntake::fileFolderChange(splitPathElements(path).names, false, {}, lists);
    intake_.markChanges(*c_, lists);
  }

  std::atomic<bool> noStop_{false};
  ChangeIntake intake_{data_, noStop_};
};

// "a" holds "b" and the new "n", which has no subfolder. The scan reads "a" and with it "b"
// and "n"; the mark lands on "a" or "n" after its own listing was taken. That folder alone
// stays not up to date, and the next scan takes in what its listing missed.
TEST_P(UpdateScanMarkTest, AMarkMadeWhileTheFolderIsReadSurvivesTheScan) {
  const MarkCase& marking = GetParam();
  drives_.file("a/n/n1", std::string(6, 'n'));
  mark(L"a");
  mark(L"a\\b");
  markDelivered = false;
  deliverMark = [this, &marking] { growAndMark(marking); };
  if (marking.moment == Moment::whileASubfolderIsListed) {
    markTrigger = L"C:\\a\\b\\*.*";
    FolderScan::setReadFaultHookForTests([](const std::wstring& search) -> DWORD {
      deliverOnce(search);
      return 0;
    });
  } else {
    markTrigger = std::wstring(L"C:\\") + marking.folder;
    c_->updateScan.setFolderReadHook([](const std::wstring& path) { deliverOnce(path); });
  }
  scanAndWait();
  FolderScan::setReadFaultHookForTests(nullptr);
  c_->updateScan.setFolderReadHook(nullptr);
  ASSERT_TRUE(markDelivered.load());
  for (const auto& [path, folder] : verticesByPath(data_, *c_))
    EXPECT_EQ(upToDate(folder), path != marking.folder) << std::string(path.begin(), path.end());

  scanAndWait();
  for (const auto& [path, folder] : verticesByPath(data_, *c_)) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    EXPECT_TRUE(upToDate(folder));
    EXPECT_EQ(valueOf<filesy::SubtreeSize>(data_, folder, PropertySchema::vertexSubtreeSize).get(),
              bytesBelow(host(path)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Marks, UpdateScanMarkTest,
    ::testing::Values(
        MarkCase{"ChangeRecordWhileASubfolderIsListed", Marker::changeRecord, Moment::whileASubfolderIsListed, L"a"},
        MarkCase{"RecordBelowAMissingFolderWhileASubfolderIsListed", Marker::recordBelowAMissingFolder,
                 Moment::whileASubfolderIsListed, L"a"},
        MarkCase{"DiagramMarkWhileASubfolderIsListed", Marker::diagramMark, Moment::whileASubfolderIsListed, L"a"},
        MarkCase{"ChangeRecordForAFolderWithoutSubfolders", Marker::changeRecord,
                 Moment::afterTheFolderWithoutSubfoldersIsListed, L"a\\n"},
        MarkCase{"DiagramMarkForAFolderWithoutSubfolders", Marker::diagramMark,
                 Moment::afterTheFolderWithoutSubfoldersIsListed, L"a\\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
