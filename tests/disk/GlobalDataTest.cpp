/*
 * Checks how a GlobalData goes from empty to ready: the formal sets are created first, then
 * registerProperties fills them by name from the property registry, builds the space and records
 * each property's position in an index table. The order matters, since registering without sets
 * throws. Other tests cover the ignore list, which is split out of the settings text, the drive
 * records keyed by root, and the string hash. Each test builds its own GlobalData, while the
 * registry is reached through a static instance.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "disk/GlobalData.h"
#include "disk/KestrixFormalProperties.h"
#include "disk/KestrixPropertyRegistry.h"
#include "disk/Settings.h"
#include "disk/ProductProperties.h"
#include "graph/ActualProperties.h"
#include "graph/Graph.h"
#include "graph/GraphFactory.h"
#include "graph/NamedProperties.h"
#include "graph/Space.h"

namespace {

void createSets(GlobalData& data) { data.createFormalSets(); }

std::vector<std::string> namesOf(const KestrixFormalProperties* set) {
  std::vector<std::string> names;
  for (const qk::PropertyRef property : set->properties) names.push_back(property->name());
  return names;
}

using Names = std::vector<std::string>;

TEST(GlobalDataTest, ConstructionLeavesEverythingUnset) {
  GlobalData data;
  EXPECT_EQ(data.schema().vertexProperties, nullptr);
  EXPECT_EQ(data.spaceStore().space, nullptr);
  EXPECT_TRUE(data.drives().driveMap.empty());
  // Unset is the largest 32-bit value held in a 64-bit entry, so it does not equal a 64-bit -1.
  for (std::uint64_t entry : data.schema().propertyIndex) EXPECT_EQ(entry, 4294967295u);
  EXPECT_EQ(data.ownChanges().ignoreOnceTimeout, 20);
  EXPECT_TRUE(data.spaceStore().cachedDataText.empty());
}

TEST(GlobalDataTest, RegisterPropertiesFillsTheSetsAndTheIndexTable) {
  GlobalData data;
  createSets(data);
  data.registerProperties();
  ASSERT_NE(KestrixPropertyRegistry::instance(), nullptr);
  EXPECT_EQ(namesOf(data.schema().vertexProperties),
            (Names{"Name", "AttributeFlags", "CreationTime", "ModificationTime", "Size", "SubtreeSize", "FileCount",
                   "UpToDate", "UpToDate", "Hidden", "Priority", "FullPath", "LastScanSize", "LastScanTime"}));
  EXPECT_EQ(namesOf(data.schema().edgeProperties), Names{});
  EXPECT_EQ(namesOf(data.schema().graphProperties),
            (Names{"Name", "DiskLabel", "DiskCapacity", "DiskFreeSpace", "FileSystemType", "String", "UInt", "Int",
                   "LayoutIndex", "RotationAngle", "FlipIndex", "SubgraphDepth", "NumberOfSiblings", "ThresholdMB"}));
  EXPECT_EQ(namesOf(data.schema().graphVertexProperties), (Names{"_I1", "_I2", "_R1", "_R2", "_V1", "_V1"}));
  EXPECT_EQ(namesOf(data.schema().graphEdgeProperties), Names{});
  EXPECT_EQ(namesOf(data.schema().vertexViewProperties), (Names{"X", "Y", "Selected", "Fading", "Unfaded", "_V1"}));
  EXPECT_EQ(namesOf(data.schema().edgeViewProperties), (Names{"Selected", "Fading", "Unfaded"}));
  // The index is a position in the set: 0 is X in the list above.
  EXPECT_EQ(data.schema().vertexViewProperties->properties[0].as<qk::X>()->value, 50) << "clones of the prototypes";
  EXPECT_NE(data.schema().vertexProperties->properties[7], data.schema().vertexProperties->properties[8])
      << "two UpToDate objects";

  // The space shares the schema's set objects, as the pointer comparisons show, rather than
  // holding equal copies.
  ASSERT_NE(data.spaceStore().space, nullptr);
  EXPECT_EQ(data.spaceStore().space->vertexFormalProperties(), data.schema().vertexProperties);
  EXPECT_EQ(data.spaceStore().space->graphEdgeFormalProperties(), data.schema().graphEdgeProperties);
  qk::Graph* graph = data.spaceStore().space->graphFactory().createGraph();
  // The index table gives the position at which a graph's own property list holds the value, so
  // set order and graph layout have to agree.
  EXPECT_EQ(
      graph->graphProperties()->at<ThresholdMB>(data.schema().propertyIndex[PropertySchema::graphThresholdMB]).value,
      10)
      << "a new disk graph starts from the registered values";
  EXPECT_EQ(graph->graphProperties()
                ->at<SubgraphDepth>(data.schema().propertyIndex[PropertySchema::graphSubgraphDepth])
                .value,
            2);

  const std::uint64_t unset = 4294967295u;
  // Entries are positions within one set, so the numbering restarts at 0 at entry 15, where the
  // graph properties follow the vertex ones. 12 and 13 stand early because the table's order
  // differs from the set's: LastScanSize and LastScanTime come last in the vertex set.
  const std::uint64_t expected[32] = {0, 1, 2, 3, unset, 4, 5, 12, 13, 6, 7, 8, 9, 10, 11, 0,
                                      1, 2, 3, 4, 5,     6, 7, 8,  9,  10, 11, 12, 13, 4, 5, 2};
  for (size_t entry = 0; entry < 32; ++entry)
    EXPECT_EQ(data.schema().propertyIndex[entry], expected[entry]) << "entry " << entry;
}

// The entry for the second UpToDate is the position after the first one, taken only if the set
// reaches that far. With Name and UpToDate the candidate is 2 and the count is 2, so it stays
// unset.
TEST(GlobalDataTest, SecondUpToDateEntryOnlyInsideTheVertexSet) {
  GlobalData data;
  createSets(data);
  data.schema().vertexProperties->addPropertyByName("Name");
  data.schema().vertexProperties->addPropertyByName("UpToDate");  // the last position: no second one
  data.schema().fillPropertyIndex();
  EXPECT_EQ(data.schema().propertyIndex[PropertySchema::vertexUpToDate], 1u);
  EXPECT_EQ(data.schema().propertyIndex[PropertySchema::vertexSubtreeUpToDate], PropertySchema::unsetIndex);
  EXPECT_EQ(data.schema().propertyIndex[PropertySchema::graphInt], PropertySchema::unsetIndex)
      << "no UInt, so no Int after it";
  EXPECT_EQ(data.schema().propertyIndex[PropertySchema::graphVertexVisitedSecond], PropertySchema::unsetIndex);
  data.schema().vertexProperties->addPropertyByName("Size");
  // Positions are computed on demand, so the table has to be filled again after a set grows. Entry
  // 2 now holds Size, which shows that the name at the following position is not compared.
  data.schema().fillPropertyIndex();
  EXPECT_EQ(data.schema().propertyIndex[PropertySchema::vertexSubtreeUpToDate], 2u);
}

// A registry that lacks one of the names the sets need.
class RegistryWithoutPriority : public KestrixPropertyRegistry {
 public:
  RegistryWithoutPriority() {
    for (auto it = properties.begin(); it != properties.end(); ++it)
      if ((*it)->name() == "Priority") {
        // The registry holds plain pointers, so the object is deleted before its slot goes. The
        // loop must end after the erase because the iterator is no longer valid.
        delete *it;
        properties.erase(it);
        break;
      }
  }
};

TEST(GlobalDataTest, MissingRegistryNameFailsBeforeAnySetChanges) {
  GlobalData data;
  createSets(data);
  KestrixPropertyRegistry::adopt(new RegistryWithoutPriority);
  try {
    data.registerProperties();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Property is not registered");
  }
  // Priority comes eleventh in the vertex set, so adding names one by one would have left ten
  // behind. A count of 0 shows that the names are looked up before anything is added.
  EXPECT_EQ(data.schema().vertexProperties->count(), 0u);
  EXPECT_EQ(data.schema().graphProperties->count(), 0u);
}

TEST(GlobalDataTest, RegisterPropertiesNeedsTheSets) {
  GlobalData data;
  EXPECT_THROW(data.registerProperties(), std::logic_error);
}

struct IgnoreCase {
  const wchar_t* list;
  std::vector<std::wstring> patterns;
};

class IgnoreList : public ::testing::TestWithParam<IgnoreCase> {};

TEST_P(IgnoreList, SplitsAtLineFeedsAndUpperCases) {
  // Declared before data, which keeps its address, so that it is destroyed after it.
  Settings settings;
  settings.scan.IgnoreList = GetParam().list;
  GlobalData data;
  data.settings = &settings;
  // A leftover pattern shows that loading replaces the list instead of appending to it.
  data.ignoreList().ignorePatterns = {L"OLD"};
  data.loadIgnoreList();
  EXPECT_EQ(data.ignoreList().ignorePatternsCopy(), GetParam().patterns);
}

// Empty lines give no pattern, and a last line without a line feed still counts. Only the line
// feed separates, so a carriage return stays part of its pattern.
INSTANTIATE_TEST_SUITE_P(
    Texts, IgnoreList,
    ::testing::Values(IgnoreCase{Settings::defaultIgnoreList,
                                 {L"RECYCLER", L"RECOVERY", L"SYSTEM VOLUME INFORMATION", L"$*", L"{*", L"MSHIST*"}},
                      IgnoreCase{L"\n\n", {}}, IgnoreCase{L"", {}}, IgnoreCase{L"temp*\n\nlast", {L"TEMP*", L"LAST"}},
                      IgnoreCase{L"a?b\r\n", {L"A?B\r"}}));

TEST(GlobalDataTest, WithoutSettingsTheIgnoreListIsEmpty) {
  GlobalData data;
  data.ignoreList().ignorePatterns = {L"OLD"};
  data.loadIgnoreList();
  EXPECT_TRUE(data.ignoreList().ignorePatternsCopy().empty());
}

TEST(GlobalDataTest, DriveRecordsComeOutInRootOrderAndTheFirstRecordOfARootStays) {
  GlobalData data;
  for (const wchar_t* root : {L"Q:\\", L"D:\\", L"C:\\", L"K:\\"})
    data.drives().createDriveRecord(root, L"first", L"", 3, 0);
  // A repeated root is ignored, not overwritten: the label checked below is still the first one.
  data.drives().createDriveRecord(L"D:\\", L"second", L"", 3, 0);
  std::vector<std::wstring> roots;
  for (const DriveRecord* record : data.drives().driveRecords()) roots.push_back(record->root);
  EXPECT_EQ(roots, (std::vector<std::wstring>{L"C:\\", L"D:\\", L"K:\\", L"Q:\\"}));
  EXPECT_EQ(data.drives().driveMap.at("D:\\")->label, L"first");
}

// The hash starts at 5381 and takes hash * 33 + byte for each byte, so "C" gives 177573 + 67 =
// 177640. With signed characters 0xc3 would count as -61 instead of 195.
TEST(Djb2HashTest, HashesTheBytes) {
  EXPECT_EQ(Djb2Hash()(""), 5381u);
  EXPECT_EQ(Djb2Hash()("C"), 5381u * 33 + 'C');
  EXPECT_EQ(Djb2Hash()("\xc3\xa9"), (5381u * 33 + 0xc3) * 33 + 0xa9) << "bytes count unsigned";
}

}  // namespace
