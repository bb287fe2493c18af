/*
 * Checks the product's property classes against the library's: which prototypes the registry
 * holds, whose values an assignment accepts, and how names turn into properties in a set.
 * Properties are compared through their text form, so one helper serves values of different types.
 * The registry tests walk a table in registration order and then follow the shared instance from
 * creation to removal. The assignment rules are a table of target and source pairs run by one
 * parameterised test, and the set tests go from names to typed properties and back to the stored
 * text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <typeindex>

#include "disk/KestrixFormalProperties.h"
#include "disk/KestrixPropertyRegistry.h"
#include "disk/ProductProperties.h"
#include "graph/Color.h"
#include "graph/NamedProperties.h"

namespace {

// Works through the virtual writeText, so the tests can compare properties by their base class
// without knowing the type of the value.
std::string textOf(const qk::Property& property) {
  std::ostringstream out;
  property.writeText(out);
  return out.str();
}

// The class is kept as a std::type_index because std::type_info itself cannot be copied into a
// table.
struct PrototypeCase {
  const char* name;
  std::type_index type;
  const char* text;  // the start value's text form
};

// The row order is part of the check: row i is compared with prototype i, so a prototype added,
// removed or moved in the registry needs the same change here. Not all start values are zero or
// empty: X and Y start at 50, SubgraphDepth at 2 and ThresholdMB at 10.
const PrototypeCase registered[] = {
    {"Name", typeid(qk::Name), ""},
    {"Color", typeid(qk::Color), "Black"},
    {"X", typeid(qk::X), "50"},
    {"Y", typeid(qk::Y), "50"},
    {"Z", typeid(qk::Z), "0"},
    {"Selected", typeid(qk::Selected), "0"},
    {"Weight", typeid(qk::Weight), "1"},
    {"Visited", typeid(qk::Visited), "0"},
    {"String", typeid(qk::String), ""},
    {"Int", typeid(qk::PropertyTemplate::Int), "0"},
    {"UInt", typeid(qk::PropertyTemplate::UInt), "0"},
    {"Real", typeid(qk::PropertyTemplate::Real), "0"},
    {"Bool", typeid(qk::PropertyTemplate::Bool), "0"},
    {"Pointer", typeid(qk::PropertyTemplate::Pointer), "0000000000000000"},
    {"_I1", typeid(qk::_I1), "0"},
    {"_I2", typeid(qk::_I2), "0"},
    {"_I3", typeid(qk::_I3), "0"},
    {"_R1", typeid(qk::_R1), "0"},
    {"_R2", typeid(qk::_R2), "0"},
    {"_V1", typeid(qk::_V1), "0"},
    {"Fading", typeid(qk::Fading), "0"},
    {"Unfaded", typeid(qk::Unfaded), "0"},
    {"AttributeFlags", typeid(filesy::AttributeFlags), "0"},
    {"DiskCapacity", typeid(filesy::DiskCapacity), "0"},
    {"DiskFreeSpace", typeid(filesy::DiskFreeSpace), "0"},
    {"DiskLabel", typeid(filesy::DiskLabel), ""},
    {"CreationTime", typeid(filesy::CreationTime), "0:0"},
    {"ModificationTime", typeid(filesy::ModificationTime), "0:0"},
    {"AccessTime", typeid(filesy::AccessTime), "0:0"},
    {"FileSystemType", typeid(filesy::FileSystemType), ""},
    {"Size", typeid(filesy::Size), "0"},
    {"SubtreeSize", typeid(filesy::SubtreeSize), "0"},
    {"FileCount", typeid(filesy::FileCount), "0"},
    {"UpToDate", typeid(filesy::UpToDate), "0"},
    {"FullPath", typeid(filesy::FullPath), ""},
    {"LayoutIndex", typeid(LayoutIndex), "0"},
    {"RotationAngle", typeid(RotationAngle), "0"},
    {"FlipIndex", typeid(FlipIndex), "0"},
    {"SubgraphDepth", typeid(SubgraphDepth), "2"},
    {"NumberOfSiblings", typeid(NumberOfSiblings), "5"},
    {"ThresholdMB", typeid(ThresholdMB), "10"},
    {"Hidden", typeid(Hidden), "0"},
    {"Priority", typeid(Priority), "0"},
    {"LastScanSize", typeid(LastScanSize), "0"},
    {"LastScanTime", typeid(LastScanTime), "0:0"},
};

TEST(KestrixPropertyRegistryTest, RegistersEveryPrototypeInOrderWithItsStartValue) {
  KestrixPropertyRegistry registry;
  const auto& prototypes = registry.prototypes();
  // Must be fatal: the loop below runs to the registry's size, and a registry longer than the
  // table would make it read past the table's end.
  ASSERT_EQ(prototypes.size(), std::size(registered));
  for (size_t i = 0; i < prototypes.size(); ++i) {
    SCOPED_TRACE(registered[i].name);
    EXPECT_EQ(prototypes[i]->name(), registered[i].name);
    // typeid of the dereferenced pointer gives the dynamic class, so a prototype of the wrong
    // class fails here even if its name and text are right.
    EXPECT_EQ(std::type_index(typeid(*prototypes[i])), registered[i].type);
    EXPECT_EQ(textOf(*prototypes[i]), registered[i].text);
    // The lookup has to return the very object from the list, not an equal copy.
    EXPECT_EQ(registry.find(registered[i].name), prototypes[i]);
  }
}

TEST(KestrixPropertyRegistryTest, SingletonLivesFromCreateToDestroy) {
  // Holds only while nothing else in this process has left an instance behind; the destroy calls
  // below restore that state for later tests.
  ASSERT_EQ(KestrixPropertyRegistry::instance(), nullptr);
  KestrixPropertyRegistry& first = KestrixPropertyRegistry::create();
  EXPECT_EQ(&KestrixPropertyRegistry::create(), &first) << "a second create keeps the instance";
  EXPECT_EQ(KestrixPropertyRegistry::instance(), &first);
  // The cast checks nothing by itself. It relies on this name being registered with class
  // ThresholdMB, which the table test above confirms.
  EXPECT_EQ(static_cast<ThresholdMB*>(first.find("ThresholdMB"))->value, 10);
  try {
    // Differs from the registered name only in the case of its last two letters, and must end in
    // an exception rather than a null pointer.
    first.find("Thresholdmb");
    ADD_FAILURE() << "found";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Property is not registered");
  }
  KestrixPropertyRegistry::destroy();
  EXPECT_EQ(KestrixPropertyRegistry::instance(), nullptr);
  KestrixPropertyRegistry::destroy();  // nothing to delete
}

// Assignment: target, source, whether the source's value is taken.
struct AssignCase {
  const char* label;
  // Copies of a case share these two properties, so the assignment in the test changes the target
  // held by the parameter itself.
  std::shared_ptr<qk::Property> target;
  std::shared_ptr<qk::Property> source;
  bool taken;
};

// Returns a new P as its base class. V need not be the exact type of P's value, only assignable to
// it.
template <class P, class V>
std::shared_ptr<qk::Property> holding(V value) {
  auto property = std::make_shared<P>();
  property->value = value;
  return property;
}

class ProductAssign : public ::testing::TestWithParam<AssignCase> {};

TEST_P(ProductAssign, TakesValuesOnlyFromItsOwnClass) {
  const AssignCase& c = GetParam();
  // Has to be read before the assignment: for a refused source this is the text the target must
  // still have.
  const std::string before = textOf(*c.target);
  c.target->assign(*c.source);
  // The rows give target and source different values, such as 0 and 7; with equal ones a refused
  // and a taken value would look alike.
  EXPECT_EQ(textOf(*c.target), c.taken ? textOf(*c.source) : before);
}

// A matching value type is not enough for a product class: Priority refuses the 7 of an Int or a
// LayoutIndex and takes it from another Priority. The last row shows that the rule is not
// symmetric, as Int does accept the 7 of a Priority.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProductAssign,
    ::testing::Values(
        AssignCase{"PriorityFromInt", holding<Priority>(0), holding<qk::PropertyTemplate::Int>(7), false},
        AssignCase{"PriorityFromPriority", holding<Priority>(0), holding<Priority>(7), true},
        AssignCase{"PriorityFromLayoutIndex", holding<Priority>(0), holding<LayoutIndex>(7), false},
        AssignCase{"ThresholdFromThreshold", holding<ThresholdMB>(10), holding<ThresholdMB>(250), true},
        AssignCase{"HiddenFromBool", holding<Hidden>(false), holding<qk::PropertyTemplate::Bool>(true), false},
        AssignCase{"HiddenFromHidden", holding<Hidden>(false), holding<Hidden>(true), true},
        AssignCase{"LastScanSizeFromSize", holding<LastScanSize>(0u), holding<filesy::Size>(99u), false},
        AssignCase{"LastScanSizeFromUInt64", holding<LastScanSize>(0u), holding<qk::PropertyTemplate::UInt64>(99u), false},
        AssignCase{"LastScanSizeFromLastScanSize", holding<LastScanSize>(0u), holding<LastScanSize>(99u), true},
        AssignCase{"LastScanTimeFromCreationTime", holding<LastScanTime>(FILETIME{0, 0}),
                   holding<filesy::CreationTime>(FILETIME{5, 6}), false},
        AssignCase{"LastScanTimeFromLastScanTime", holding<LastScanTime>(FILETIME{0, 0}),
                   holding<LastScanTime>(FILETIME{5, 6}), true},
        // The library's plain Int takes any int value, product classes included.
        AssignCase{"IntFromPriority", holding<qk::PropertyTemplate::Int>(0), holding<Priority>(7), true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ProductAssignTest, AssigningToItselfKeepsTheValue) {
  Priority priority;
  priority.value = 3;
  // Source and target are one object here, so the value must survive being read and written in the
  // same place.
  priority.assign(priority);
  EXPECT_EQ(priority.value, 3);
}

TEST(KestrixFormalPropertiesTest, AddsByNameThroughProductFileSystemAndLibraryNames) {
  KestrixFormalProperties set;
  // The order of the names is the order of the positions checked below.
  for (const char* name : {"SubgraphDepth", "LastScanTime", "UpToDate", "X", "Name"}) set.addPropertyByName(name);
  ASSERT_EQ(set.count(), 5u);
  EXPECT_EQ(set.properties[0].type(), typeid(SubgraphDepth));
  EXPECT_EQ(set.properties[0].as<SubgraphDepth>()->value, 2);
  EXPECT_EQ(set.properties[1].type(), typeid(LastScanTime));
  EXPECT_EQ(set.properties[2].type(), typeid(filesy::UpToDate));
  EXPECT_EQ(set.properties[3].type(), typeid(qk::X));
  EXPECT_EQ(set.properties[4].type(), typeid(qk::Name));
  // The search goes by class, so a fresh Priority serves as the key; none was added, hence the
  // special index.
  EXPECT_EQ(set.indexOf(Priority()), qk::noPropertyIndex);

  // Names must match exactly: the first differs in case, the second has a trailing space, the
  // third is unknown altogether.
  for (const char* name : {"Subgraphdepth", "Priority ", "Foo"}) {
    try {
      set.addPropertyByName(name);
      ADD_FAILURE() << name << " was accepted";
    } catch (const std::runtime_error& e) {
      // One side is a std::string, so the characters are compared and not the pointers.
      EXPECT_EQ(e.what(), std::string("Unknown property ") + name);
    }
  }
  // The three refused names must leave the set as it was.
  EXPECT_EQ(set.count(), 5u);
}

TEST(KestrixFormalPropertiesTest, ReadsProductNamesFromTheStoredForm) {
  KestrixFormalProperties set;
  // The stored form is the count, then each name in quotes followed by a comma, then a closing #.
  // Writing the set again must give the same characters.
  std::istringstream in("3,\"ThresholdMB\",\"Hidden\",\"Size\",#");
  set.readText(in);
  ASSERT_EQ(set.count(), 3u);
  EXPECT_EQ(set.indexOf(ThresholdMB()), 0u);
  EXPECT_EQ(set.indexOf(Hidden()), 1u);
  EXPECT_EQ(set.indexOf(filesy::Size()), 2u);
  std::ostringstream out;
  set.writeText(out);
  EXPECT_EQ(out.str(), "3,\"ThresholdMB\",\"Hidden\",\"Size\",#");
}

}  // namespace
