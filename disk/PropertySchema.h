#pragma once
// PropertySchema: the seven formal property sets of the disk graphs and the table of property
// positions that scans, searches and views use to reach a value by index. Filled on the main
// thread at start-up (createFormalSets, then registerProperties) before any scan runs; the
// table is only read afterwards, by every thread, without a lock.
#include <array>
#include <cstddef>
#include <cstdint>

class KestrixFormalProperties;

class PropertySchema {
 public:
  // Entries of the property-index table (the position of a property in its set).
  enum PropertyIndexEntry : std::size_t {
    vertexName = 0,
    vertexAttributeFlags = 1,
    vertexCreationTime = 2,
    vertexModificationTime = 3,
    // entry 4 is never set
    vertexSize = 5,
    vertexSubtreeSize = 6,
    vertexLastScanSize = 7,
    vertexLastScanTime = 8,
    vertexFileCount = 9,
    vertexUpToDate = 10,         // the folder's own listing is current
    vertexSubtreeUpToDate = 11,  // the second UpToDate: the sizes below are current
    vertexHidden = 12,
    vertexPriority = 13,
    vertexFullPath = 14,
    graphName = 15,
    graphDiskLabel = 16,
    graphDiskCapacity = 17,
    graphDiskFreeSpace = 18,
    graphFileSystemType = 19,
    graphDescription = 20,   // String
    graphVolumeSerial = 21,  // UInt
    graphInt = 22,
    graphLayoutIndex = 23,
    graphRotationAngle = 24,
    graphFlipIndex = 25,
    graphSubgraphDepth = 26,
    graphNumberOfSiblings = 27,
    graphThresholdMB = 28,
    graphVertexVisited = 29,        // the first _V1
    graphVertexVisitedSecond = 30,  // the second _V1
    viewSelected = 31,
    propertyIndexCount = 32
  };
  // The positions, by entry.
  using IndexTable = std::array<std::uint64_t, propertyIndexCount>;
  // An entry that names no position.
  static constexpr std::uint64_t unsetIndex = 4294967295u;

  // Every set null, every index unset.
  PropertySchema();
  PropertySchema(const PropertySchema&) = delete;
  PropertySchema& operator=(const PropertySchema&) = delete;
  ~PropertySchema();

  // Creates each of the seven formal sets that is still null, empty (the start-up step
  // before registerProperties).
  void createFormalSets();
  // Creates the property registry when there is none, fills the seven sets (created empty
  // by the caller) with clones of its prototypes and fills the index table. A name missing
  // from the registry throws "Property is not registered" before any set changes;
  // std::logic_error when a set has not been created.
  void registerProperties();
  // Fills the index table from the sets as they are now (unset where a set lacks the
  // property; the second UpToDate only when it lies inside the vertex set).
  void fillPropertyIndex();
  // Empties each set that exists (a cache load that starts again from nothing).
  void clearSets();
  // Deletes the seven sets in order; each pointer becomes null.
  void deleteSets() noexcept;

  KestrixFormalProperties* vertexProperties = nullptr;
  KestrixFormalProperties* edgeProperties = nullptr;
  KestrixFormalProperties* graphProperties = nullptr;
  KestrixFormalProperties* graphVertexProperties = nullptr;
  KestrixFormalProperties* graphEdgeProperties = nullptr;
  KestrixFormalProperties* vertexViewProperties = nullptr;
  KestrixFormalProperties* edgeViewProperties = nullptr;
  IndexTable propertyIndex;
};
