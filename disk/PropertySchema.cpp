/*
 * Builds seven property sets from fixed name lists and records where the properties that other
 * code needs ended up, so that values can be reached by position instead of by lookup. Control
 * runs from createFormalSets, which allocates, to registerProperties, which resolves names to
 * prototypes, adds them in list order and ends in fillPropertyIndex. The order of names matters: a
 * property listed twice, or one found through its neighbour, gets its position as "the one after".
 * The object owns the sets and deletes them in its destructor.
 */
#include "disk/PropertySchema.h"

#include <stdexcept>
#include <vector>

#include "disk/KestrixFormalProperties.h"
#include "disk/KestrixPropertyRegistry.h"
#include "disk/ProductProperties.h"
#include "graph/NamedProperties.h"

// The array member has no initializer of its own, so without this fill its entries would hold
// indeterminate values until registerProperties runs.
PropertySchema::PropertySchema() { propertyIndex.fill(unsetIndex); }

// Works for a partly built object too, because a set that was never created is still null.
PropertySchema::~PropertySchema() { deleteSets(); }

namespace {

using NameList = std::vector<const char*>;

// The sets' contents, in order: vertex, edge, graph, graph-vertex, graph-edge, vertex-view,
// edge-view.
const NameList setContents[7] = {
    {"Name", "AttributeFlags", "CreationTime", "ModificationTime", "Size", "SubtreeSize", "FileCount", "UpToDate",
     "UpToDate", "Hidden", "Priority", "FullPath", "LastScanSize", "LastScanTime"},
    {},
    {"Name", "DiskLabel", "DiskCapacity", "DiskFreeSpace", "FileSystemType", "String", "UInt", "Int", "LayoutIndex",
     "RotationAngle", "FlipIndex", "SubgraphDepth", "NumberOfSiblings", "ThresholdMB"},
    {"_I1", "_I2", "_R1", "_R2", "_V1", "_V1"},
    {},
    {"X", "Y", "Selected", "Fading", "Unfaded", "_V1"},
    {"Selected", "Fading", "Unfaded"},
};

// The position that follows a known one, or unset.
std::uint64_t nextOf(std::uint64_t position) {
  // The test keeps unset unset: adding one to 4294967295 in 64 bits gives 4294967296, which would
  // no longer compare equal to unsetIndex.
  return position == PropertySchema::unsetIndex ? PropertySchema::unsetIndex : position + 1;
}

}  // namespace

// The loop goes over the addresses of the members, so the new pointers land in the object itself.
// Sets that already exist are kept with their contents, which makes a repeated call harmless.
void PropertySchema::createFormalSets() {
  for (KestrixFormalProperties** set : {&vertexProperties, &edgeProperties, &graphProperties, &graphVertexProperties,
                                        &graphEdgeProperties, &vertexViewProperties, &edgeViewProperties}) {
    // If an allocation throws here, the sets made so far stay in their members and the destructor
    // frees them.
    if (*set == nullptr) *set = new KestrixFormalProperties;
  }
}

// Works in two passes, first finding every prototype and then adding them, so that a failed lookup
// leaves all sets as they were.
void PropertySchema::registerProperties() {
  // Must list the sets in the same order as setContents, since both are indexed by the same s
  // below.
  KestrixFormalProperties* const sets[7] = {vertexProperties,      edgeProperties,      graphProperties,
                                            graphVertexProperties, graphEdgeProperties, vertexViewProperties,
                                            edgeViewProperties};
  for (KestrixFormalProperties* set : sets)
    if (set == nullptr) throw std::logic_error("Property sets are not created");
  const PropertyRegistry& registry = KestrixPropertyRegistry::create();
  std::vector<std::vector<const qk::Property*>> prototypes(7);
  for (int s = 0; s < 7; ++s)
    for (const char* name : setContents[s]) prototypes[s].push_back(registry.find(name));
  // Adding in list order is what fixes the positions: in an empty vertex set Name gets 0, Size 4
  // and the two UpToDate 7 and 8.
  for (int s = 0; s < 7; ++s)
    for (const qk::Property* prototype : prototypes[s]) sets[s]->addProperty(*prototype);
  fillPropertyIndex();
}

// Looks each property up with a temporary sample of its type. It can be called again after the
// sets change, since it starts from an all-unset table.
void PropertySchema::fillPropertyIndex() {
  // Entries that nothing below assigns, such as entry 4, keep this value.
  propertyIndex.fill(unsetIndex);
  // A null set gives unset, so the table can be filled before all sets exist.
  auto at = [](const KestrixFormalProperties* set, const qk::Property& sample) {
    return set == nullptr ? unsetIndex : set->indexOf(sample);
  };
  const KestrixFormalProperties* v = vertexProperties;
  const KestrixFormalProperties* g = graphProperties;
  propertyIndex[vertexName] = at(v, qk::Name());
  propertyIndex[vertexAttributeFlags] = at(v, filesy::AttributeFlags());
  propertyIndex[vertexCreationTime] = at(v, filesy::CreationTime());
  propertyIndex[vertexModificationTime] = at(v, filesy::ModificationTime());
  propertyIndex[vertexSize] = at(v, filesy::Size());
  propertyIndex[vertexSubtreeSize] = at(v, filesy::SubtreeSize());
  propertyIndex[vertexLastScanSize] = at(v, LastScanSize());
  propertyIndex[vertexLastScanTime] = at(v, LastScanTime());
  propertyIndex[vertexFileCount] = at(v, filesy::FileCount());
  propertyIndex[vertexUpToDate] = at(v, filesy::UpToDate());
  // A lookup by type cannot tell the two UpToDate properties apart, so the second is taken as the
  // neighbour of the first; they must stay adjacent in setContents.
  const std::uint64_t second = nextOf(propertyIndex[vertexUpToDate]);
  // With the first at 7 and 14 properties, 8 is inside the set and is stored. An unset first gives
  // unset here, which is not below the count, so the entry stays unset.
  if (v != nullptr && second < v->count()) propertyIndex[vertexSubtreeUpToDate] = second;
  propertyIndex[vertexHidden] = at(v, Hidden());
  propertyIndex[vertexPriority] = at(v, Priority());
  propertyIndex[vertexFullPath] = at(v, filesy::FullPath());
  propertyIndex[graphName] = at(g, qk::Name());
  propertyIndex[graphDiskLabel] = at(g, filesy::DiskLabel());
  propertyIndex[graphDiskCapacity] = at(g, filesy::DiskCapacity());
  propertyIndex[graphDiskFreeSpace] = at(g, filesy::DiskFreeSpace());
  propertyIndex[graphFileSystemType] = at(g, filesy::FileSystemType());
  propertyIndex[graphDescription] = at(g, qk::String());
  propertyIndex[graphVolumeSerial] = at(g, qk::PropertyTemplate::UInt());
  // Relies on Int standing directly after UInt in the graph list: 6 gives 7.
  propertyIndex[graphInt] = nextOf(propertyIndex[graphVolumeSerial]);
  propertyIndex[graphLayoutIndex] = at(g, LayoutIndex());
  propertyIndex[graphRotationAngle] = at(g, RotationAngle());
  propertyIndex[graphFlipIndex] = at(g, FlipIndex());
  propertyIndex[graphSubgraphDepth] = at(g, SubgraphDepth());
  propertyIndex[graphNumberOfSiblings] = at(g, NumberOfSiblings());
  propertyIndex[graphThresholdMB] = at(g, ThresholdMB());
  propertyIndex[graphVertexVisited] = at(graphVertexProperties, qk::_V1());
  // The graph-vertex list ends in two _V1, at 4 and 5; the second is again reached as the
  // neighbour of the first.
  propertyIndex[graphVertexVisitedSecond] = nextOf(propertyIndex[graphVertexVisited]);
  propertyIndex[viewSelected] = at(vertexViewProperties, qk::Selected());
}

// Keeps the set objects and their pointers and does not touch propertyIndex.
void PropertySchema::clearSets() {
  for (KestrixFormalProperties* set : {vertexProperties, edgeProperties, graphProperties, graphVertexProperties,
                                       graphEdgeProperties, vertexViewProperties, edgeViewProperties})
    if (set != nullptr) set->clear();
}

// Setting each pointer to null lets the destructor call this again after an explicit call without
// a double delete.
void PropertySchema::deleteSets() noexcept {
  for (KestrixFormalProperties** set : {&vertexProperties, &edgeProperties, &graphProperties, &graphVertexProperties,
                                        &graphEdgeProperties, &vertexViewProperties, &edgeViewProperties}) {
    delete *set;
    *set = nullptr;
  }
}
